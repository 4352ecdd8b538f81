// The Ctrl+K command line: a window's alias exactly, then title prefixes, then
// title substrings, each group in catalogue order and without repeats.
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
