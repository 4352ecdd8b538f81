// The Ctrl+K command line: a window's alias exactly, then title prefixes, then
// title substrings, each group in catalogue order and without repeats; then
// the places inside windows that the menus open.
import type { ModuleDef } from "../generated/bindings";

export function matchWindows(query: string, windows: readonly ModuleDef[]): ModuleDef[] {
  const q = query.trim();
  if (!q) return [];
  const alias = q.toUpperCase();
  const lower = q.toLowerCase();
  const seen = new Set<string>();
  const out: ModuleDef[] = [];
  const take = (test: (m: ModuleDef) => boolean) => {
    for (const m of windows) {
      if (seen.has(m.key) || !test(m)) continue;
      seen.add(m.key);
      out.push(m);
    }
  };
  take((m) => m.alias.toUpperCase() === alias);
  take((m) => m.title.toLowerCase().startsWith(lower));
  take((m) => m.title.toLowerCase().includes(lower));
  return out;
}

// What the command line says when none of the user's own windows matches. A
// window of the whole catalogue that matches is one the user may not open:
// it is named, so the user learns why it is not offered.
export function noMatchText(query: string, catalogue: readonly ModuleDef[]): string {
  const closed = matchWindows(query, catalogue)[0];
  return closed ? `You have no access to ${closed.title}.` : `No window matches “${query.trim()}”.`;
}

// A place inside a window the command line reaches as well (a dialog the
// window opens), found by its label or by the words of what it holds, so
// "retention" finds the contract terms.
export interface CommandPlace {
  label: string;
  window: string;
  intent?: string;
  words?: readonly string[];
}

export type CommandMatch = { module: ModuleDef; place: CommandPlace | null };

// The matching windows first, then the places in the user's windows: label
// prefixes, then labels or words holding the query.
export function matchCommands(query: string, windows: readonly ModuleDef[], places: readonly CommandPlace[]): CommandMatch[] {
  const out: CommandMatch[] = matchWindows(query, windows).map((module) => ({ module, place: null }));
  const lower = query.trim().toLowerCase();
  if (!lower) return out;
  const reachable = places.flatMap((place) => {
    const module = windows.find((m) => m.key === place.window);
    return module ? [{ module, place }] : [];
  });
  const seen = new Set<CommandPlace>();
  const take = (test: (p: CommandPlace) => boolean) => {
    for (const m of reachable) {
      if (seen.has(m.place) || !test(m.place)) continue;
      seen.add(m.place);
      out.push(m);
    }
  };
  take((p) => p.label.toLowerCase().startsWith(lower));
  take((p) => p.label.toLowerCase().includes(lower) || (p.words ?? []).some((w) => w.toLowerCase().includes(lower)));
  return out;
}
