// The stages of a contract's life with the windows the user may open in each,
// from the module catalogue and the session's access; and the checklist's
// ticks as kept in the user's settings.
import type { Access, ModuleCatalogue, ModuleDef, StageDef, WindowKey } from "../../generated/bindings";

export interface StageWindows {
  stage: StageDef;
  modules: ModuleDef[];
}

// Stages in catalogue order; a stage with no window the user may open is left out.
export function stagesFor(catalogue: ModuleCatalogue, access: (key: WindowKey) => Access): StageWindows[] {
  return catalogue.stages
    .map((stage) => ({ stage, modules: catalogue.modules.filter((m) => m.stage === stage.no && access(m.key) !== "none") }))
    .filter((s) => s.modules.length > 0);
}

// The setting's stored JSON text as the ticked windows; anything else reads as none.
export function tickedOf(text: string | undefined): WindowKey[] {
  if (!text) return [];
  try {
    const v: unknown = JSON.parse(text);
    return Array.isArray(v) ? v.filter((k): k is WindowKey => typeof k === "string") : [];
  } catch {
    return [];
  }
}

export function toggled(ticked: readonly WindowKey[], key: WindowKey): WindowKey[] {
  return ticked.includes(key) ? ticked.filter((k) => k !== key) : [...ticked, key];
}
