// Which window is shown, and which windows are kept. A window once opened
// stays mounted, out of sight, while the user works in others, so that what
// is typed in it, its results and a request on its way are there when the
// user comes back; choosing it plainly (navigator, command line) shows it as
// it was left. A menu entry that names a place in its window (a tab, a
// dialog) is carried out each time it is chosen, even with the window
// already open there: every such choice is a new turn and so a new mount,
// which runs the intent as on first opening.
export interface ActiveWindow {
  key: string;
  intent?: string;
  // Counts the choices that asked for a new mount; a plain choice carries it on.
  turn: number;
  // The window is mounted afresh even when it is kept.
  fresh: boolean;
}

export function chooseWindow(previous: ActiveWindow | null, key: string, intent?: string): ActiveWindow {
  const turn = previous?.turn ?? 0;
  return intent === undefined ? { key, turn, fresh: false } : { key, intent, turn: turn + 1, fresh: true };
}

// The window mounted afresh, as after adding projects the tree must show.
export function reopenWindow(previous: ActiveWindow | null, key: string): ActiveWindow {
  return { key, turn: (previous?.turn ?? 0) + 1, fresh: true };
}

// The React key the window is mounted under.
export function mountKey(active: ActiveWindow): string {
  return `${active.key}:${active.intent ?? ""}:${active.turn}`;
}

// The windows kept after `active` was chosen, in the order they were first
// opened: the one chosen joins them, or takes the place of its own kept
// mount when it asks to be mounted afresh; a window the session may no longer
// see leaves them. The same list when nothing changed.
export function keptWindows(kept: readonly ActiveWindow[], active: ActiveWindow | null, allowed: (key: string) => boolean): readonly ActiveWindow[] {
  let out = kept.filter((k) => allowed(k.key));
  if (active && allowed(active.key)) {
    const at = out.findIndex((k) => k.key === active.key);
    if (at < 0) out = [...out, active];
    else if (active.fresh && mountKey(out[at]) !== mountKey(active)) out = out.map((k, i) => (i === at ? active : k));
  }
  return out.length === kept.length && out.every((k, i) => k === kept[i]) ? kept : out;
}

// The window shown in this browser tab, kept across a reload (F5) of the page:
// the tab's own storage, so another tab or computer starts as it would, and
// for its user only.
const SHOWN_KEY = "corvane.window";

export function rememberWindow(userId: number, key: string | null): void {
  try {
    if (key) sessionStorage.setItem(SHOWN_KEY, JSON.stringify({ userId, key }));
    else sessionStorage.removeItem(SHOWN_KEY);
  } catch {
    // Storage refused (a private window): a reload then starts without a window.
  }
}

export function rememberedWindow(userId: number): ActiveWindow | null {
  try {
    const v = JSON.parse(sessionStorage.getItem(SHOWN_KEY) ?? "null") as { userId?: unknown; key?: unknown } | null;
    return v && v.userId === userId && typeof v.key === "string" ? { key: v.key, turn: 0, fresh: false } : null;
  } catch {
    return null;
  }
}
