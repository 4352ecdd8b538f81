import type { IrStatus, SheetStatus } from "../../generated/bindings";

export const IR_STATUS_LABELS: Record<IrStatus, string> = { submitted: "Submitted", approved: "Approved", rejected: "Rejected" };
export const SHEET_STATUS_LABELS: Record<SheetStatus, string> = { draft: "Draft", submitted: "Submitted", approved: "Approved", rejected: "Rejected" };
