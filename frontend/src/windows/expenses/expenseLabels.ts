import type { ExpenseStatus } from "../../generated/bindings";

export const STATUS_LABELS: Record<ExpenseStatus, string> = { draft: "Draft", approved: "Approved", rejected: "Rejected", paid: "Paid" };
