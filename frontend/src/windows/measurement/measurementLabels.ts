import type { IrStatus, SheetStatus } from "../../generated/bindings";

export const IR_STATUS_LABELS: Record<IrStatus, string> = { submitted: "Submitted", approved: "Approved", rejected: "Rejected" };
export const SHEET_STATUS_LABELS: Record<SheetStatus, string> = { draft: "Draft", submitted: "Submitted", approved: "Approved", rejected: "Rejected" };

// The sources a draft application is refreshed from, as the back end names them.
export const DRAFT_SOURCES = ["measurement", "costPlus", "timeCharge", "ps", "milestones", "engineering", "subcontracts"] as const;
export type DraftSource = (typeof DRAFT_SOURCES)[number];
export const DRAFT_SOURCE_LABELS: Record<DraftSource, string> = {
  measurement: "Measurement sheets & IRs",
  costPlus: "Cost plus (expenses)",
  timeCharge: "Time charge (attendance)",
  ps: "Provisional & prime-cost sums",
  milestones: "Milestones",
  engineering: "Engineering services",
  subcontracts: "Subcontract certificates",
};
