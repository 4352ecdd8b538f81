// The shell's own preferences, kept per user in the setting `ui.prefs` so they
// follow the user from computer to computer.
export const UI_PREFS_KEY = "ui.prefs";

export interface UiPrefs {
  navigator: boolean;
  details: boolean;
  collapsedStages: number[];
  // The projects open, the active one first: they survive a reload.
  openProjects: { id: number; code: string; name: string }[];
}

// The details pane starts closed, leaving the room to the window.
export const DEFAULT_UI_PREFS: UiPrefs = { navigator: true, details: false, collapsedStages: [], openProjects: [] };

function readOpenProjects(v: unknown): UiPrefs["openProjects"] {
  if (!Array.isArray(v)) return [];
  return v.flatMap((p) => {
    if (!p || typeof p !== "object") return [];
    const o = p as Record<string, unknown>;
    return Number.isInteger(o.id) && typeof o.code === "string" && typeof o.name === "string" ? [{ id: o.id as number, code: o.code, name: o.name }] : [];
  });
}

// Reads whatever is stored, keeping the defaults for anything missing or odd.
export function readUiPrefs(json: string | undefined): UiPrefs {
  if (!json) return DEFAULT_UI_PREFS;
  let v: unknown;
  try {
    v = JSON.parse(json);
  } catch {
    return DEFAULT_UI_PREFS;
  }
  if (!v || typeof v !== "object" || Array.isArray(v)) return DEFAULT_UI_PREFS;
  const o = v as Record<string, unknown>;
  return {
    navigator: typeof o.navigator === "boolean" ? o.navigator : DEFAULT_UI_PREFS.navigator,
    details: typeof o.details === "boolean" ? o.details : DEFAULT_UI_PREFS.details,
    collapsedStages: Array.isArray(o.collapsedStages) ? o.collapsedStages.filter((n): n is number => Number.isInteger(n)) : DEFAULT_UI_PREFS.collapsedStages,
    openProjects: readOpenProjects(o.openProjects),
  };
}
