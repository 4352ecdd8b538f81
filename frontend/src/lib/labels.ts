// Codes are stored and sent; people read labels. Every enumeration a user
// sees is shown through one table here, keyed by the generated bindings' own
// type, so a new code without a label fails to compile. `labelOf` reads one,
// falling back to the code for text that came from an older file.
import type { ApplicationStatus, ContractType, JobStatus, ProjectStatus, ValuationBasis } from "../generated/bindings";

export function labelOf<T extends string>(labels: Record<T, string>, code: T | string | null | undefined): string {
  if (code === null || code === undefined) return "";
  return (labels as Record<string, string>)[code] ?? code;
}

export const PROJECT_STATUS_LABELS: Record<ProjectStatus, string> = {
  planned: "Planned",
  active: "Active",
  "on-hold": "On hold",
  completed: "Completed",
  closed: "Closed",
};

export const CONTRACT_TYPE_LABELS: Record<ContractType, string> = {
  remeasured: "Remeasured",
  lumpsum: "Lump sum",
  costplus: "Cost plus",
  targetcost: "Target cost",
  sor: "Schedule of rates",
  timecharge: "Time charge",
  milestone: "Milestone",
  engineering: "Engineering services",
};

export const VALUATION_BASIS_LABELS: Record<ValuationBasis, string> = {
  ps: "Provisional sum",
  sor: "Schedule of rates",
  pmc: "Time charge (manpower)",
  eng: "Engineering services",
  time: "Time-related",
  cost: "Cost",
  stage: "Stage payment",
  lumpsum: "Lump sum",
  activity: "Activity progress",
  remeasure: "Remeasure",
  milestone: "Milestone",
};

export const APPLICATION_STATUS_LABELS: Record<ApplicationStatus, string> = {
  draft: "Draft",
  submitted: "Submitted",
  certified: "Certified",
  paid: "Paid",
};

export const JOB_STATUS_LABELS: Record<JobStatus, string> = {
  running: "Running",
  done: "Done",
  failed: "Failed",
  cancelled: "Cancelled",
};

// The levels of access a role gives to a window.
export type AccessLevel = "none" | "read" | "write";
export const ACCESS_LEVEL_VALUES: readonly AccessLevel[] = ["none", "read", "write"];
export const ACCESS_LEVEL_LABELS: Record<AccessLevel, string> = { none: "None", read: "Read", write: "Write" };

// Whether a saved filter keeps items matching every rule or any one.
export type FilterMatch = "all" | "any";
export const FILTER_MATCH_VALUES: readonly FilterMatch[] = ["all", "any"];
export const FILTER_MATCH_LABELS: Record<FilterMatch, string> = { all: "all", any: "any" };
