// The Ctrl+K command line: a window's alias exactly, then title prefixes, then
// title substrings, then the words people use for a window ("certificate"
// for the payment applications; a word said whole first), each group in catalogue order and without
// repeats; then the places inside windows and the shell's own actions.
import type { ModuleDef } from "../generated/bindings";

// Words a window is also found by, beside its title and alias, by window key.
export type WindowWords = Readonly<Record<string, readonly string[] | undefined>>;

export function matchWindows(query: string, windows: readonly ModuleDef[], words: WindowWords = {}): ModuleDef[] {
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
  // A word said whole before one that only holds the query.
  take((m) => (words[m.key] ?? []).some((w) => w.toLowerCase() === lower));
  take((m) => (words[m.key] ?? []).some((w) => w.toLowerCase().includes(lower)));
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
// "retention" finds the contract terms. A place with an `action` is one of
// the shell's own (Lock) and belongs to no window.
export interface CommandPlace {
  label: string;
  window?: string;
  intent?: string;
  action?: string;
  words?: readonly string[];
}

// `module` is null for a shell action.
export type CommandMatch = { module: ModuleDef | null; place: CommandPlace | null };

// The matching windows first, then the places in the user's windows: label
// prefixes, then labels or words holding the query.
export function matchCommands(query: string, windows: readonly ModuleDef[], places: readonly CommandPlace[], words: WindowWords = {}): CommandMatch[] {
  const out: CommandMatch[] = matchWindows(query, windows, words).map((module) => ({ module, place: null }));
  const lower = query.trim().toLowerCase();
  if (!lower) return out;
  const reachable = places.flatMap((place): CommandMatch[] => {
    if (place.action !== undefined) return [{ module: null, place }];
    const module = windows.find((m) => m.key === place.window);
    return module ? [{ module, place }] : [];
  });
  const seen = new Set<CommandPlace>();
  const take = (test: (p: CommandPlace) => boolean) => {
    for (const m of reachable) {
      if (!m.place || seen.has(m.place) || !test(m.place)) continue;
      seen.add(m.place);
      out.push(m);
    }
  };
  take((p) => p.label.toLowerCase().startsWith(lower));
  take((p) => p.label.toLowerCase().includes(lower) || (p.words ?? []).some((w) => w.toLowerCase().includes(lower)));
  return out;
}
