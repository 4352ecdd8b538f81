// The workflow as one user meets it: the steps of the windows the user's
// roles open, phase by phase in the order the work is done; and the
// checklist's ticks, kept in the user's settings one project at a time.
import type { Access, WindowKey } from "../../generated/bindings";
import { WORKFLOW_PHASES, type WorkflowPhase } from "../../lib/labels";
import { WORKFLOW, type WorkflowStep } from "./workflow";

export interface PhaseSteps {
  phase: WorkflowPhase;
  steps: WorkflowStep[];
}

// The steps by phase, in workflow order; a phase without one is left out.
export function byPhase(steps: readonly WorkflowStep[]): PhaseSteps[] {
  return WORKFLOW_PHASES.map((phase) => ({ phase, steps: steps.filter((s) => s.phase === phase) })).filter((p) => p.steps.length > 0);
}

// The checklist: the windows the user may open, in workflow order.
export function checklistFor(access: (key: WindowKey) => Access): PhaseSteps[] {
  return byPhase(WORKFLOW.filter((s) => access(s.window) !== "none"));
}

// What lies in the user's reach besides the windows, as the back end answers it.
export interface Reach {
  canWrite(key: WindowKey): boolean;
  // The report keys the user's report list offers.
  reports: readonly string[];
}

// What the user is asked to do there: one who may only read is asked for no
// change, and no one for work out of their reach.
export function todoFor(step: WorkflowStep, access: Access, reach: Reach): string {
  const b = step.beyond;
  if (b && ((b.write && !reach.canWrite(b.write)) || (b.report && !reach.reports.includes(b.report)))) return b.todo;
  return access === "read" ? (step.readTodo ?? step.todo) : step.todo;
}

// The user setting that holds one project's ticks.
export function checklistKey(projectId: number): string {
  return `checklist.${projectId}`;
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
