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
    return v && v.userId === userId && typeof v.key === "string" ? { key: v.key, turn: 0 } : null;
  } catch {
    return null;
  }
}
