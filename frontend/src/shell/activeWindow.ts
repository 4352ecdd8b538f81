// Which window is shown, and when it is mounted afresh. A menu entry that names
// a place in its window (a tab, a dialog) is carried out each time it is
// chosen, even with the window already open there: every such choice is a new
// turn and so a new mount, which runs the intent as on first opening. Choosing
// an open window plainly (navigator, command line) keeps it, and what is typed
// in it, as it is.
export interface ActiveWindow {
  key: string;
  intent?: string;
  turn: number;
}

export function chooseWindow(previous: ActiveWindow | null, key: string, intent?: string): ActiveWindow {
  return { key, intent, turn: intent === undefined ? 0 : (previous?.turn ?? 0) + 1 };
}

// The React key the window is mounted under.
export function mountKey(active: ActiveWindow): string {
  return `${active.key}:${active.intent ?? ""}:${active.turn}`;
}
