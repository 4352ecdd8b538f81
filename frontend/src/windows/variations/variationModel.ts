// The codes of variations with their labels, the moves each status allows,
// and the forms of the header and line dialogs.
import type { VariationHeader, VariationRow, VoLineRow } from "../../generated/bindings";
import { localToday } from "../../lib/dates";

export type VariationStatus = "draft" | "pending" | "approved" | "rejected";
export type Integration = "separate" | "same";
export type LineMode = "add" | "omit" | "rate";
export type VoAction = "submit" | "withdraw" | "approve" | "reject" | "reopen" | "delete";

export const STATUS_LABELS: Record<VariationStatus, string> = {
  draft: "Draft",
  pending: "Pending",
  approved: "Approved",
  rejected: "Rejected",
};
export const INTEGRATION_VALUES: readonly Integration[] = ["separate", "same"];
export const INTEGRATION_LABELS: Record<Integration, string> = { separate: "Separate VO bill", same: "Same bill" };
export const MODE_VALUES: readonly LineMode[] = ["add", "omit", "rate"];
export const MODE_LABELS: Record<LineMode, string> = { add: "Add", omit: "Omit", rate: "Rate change" };
export const ACTION_LABELS: Record<VoAction, string> = {
  submit: "Submit",
  withdraw: "Withdraw",
  approve: "Approve",
  reject: "Reject",
  reopen: "Reopen",
  delete: "Delete",
};

// The moves the life cycle allows from each status, in toolbar order.
const MOVES: Record<VariationStatus, readonly VoAction[]> = {
  draft: ["submit", "delete"],
  pending: ["withdraw", "approve", "reject"],
  approved: ["reopen"],
  rejected: ["reopen"],
};
export function allowedActions(status: string): readonly VoAction[] {
  return (MOVES as Record<string, readonly VoAction[]>)[status] ?? [];
}
// Approval and rejection carry a date the user confirms.
export const DATED_ACTIONS: readonly VoAction[] = ["approve", "reject"];

// An approved variation is locked until it is reopened.
export const isLocked = (row: VariationRow) => row.status === "approved";

export interface HeaderForm {
  ref: string;
  title: string;
  reason: string;
  date: string;
  integration: Integration;
  billId: string; // "" for none
}
export function headerFormOf(row: VariationRow | null): HeaderForm {
  if (!row) return { ref: "", title: "", reason: "", date: localToday(), integration: "separate", billId: "" };
  return {
    ref: row.ref,
    title: row.title,
    reason: row.reason,
    date: row.date,
    integration: row.integration === "same" ? "same" : "separate",
    billId: row.billId === null ? "" : String(row.billId),
  };
}
export function headerOf(form: HeaderForm, id: number | null): VariationHeader {
  return {
    id,
    ref: form.ref,
    title: form.title,
    reason: form.reason,
    date: form.date,
    integration: form.integration,
    billId: form.integration === "same" && form.billId !== "" ? Number(form.billId) : null,
  };
}

export interface LineForm {
  mode: LineMode;
  boqItemId: string; // "" for none
  description: string;
  unit: string;
  qty: string;
  rate: string;
}
export function lineFormOf(line: VoLineRow | null): LineForm {
  if (!line) return { mode: "add", boqItemId: "", description: "", unit: "", qty: "", rate: "" };
  return {
    mode: (MODE_VALUES as readonly string[]).includes(line.mode) ? (line.mode as LineMode) : "add",
    boqItemId: line.boqItemId === null ? "" : String(line.boqItemId),
    description: line.description,
    unit: line.unit,
    qty: line.qty,
    rate: line.rate,
  };
}
// Omissions and rate changes name the item they change.
export const needsItem = (mode: LineMode) => mode !== "add";
export function lineOf(form: LineForm, id: number | null): VoLineRow {
  return {
    id,
    boqItemId: form.boqItemId === "" ? null : Number(form.boqItemId),
    itemRef: null,
    description: form.description,
    unit: form.unit,
    qty: form.qty,
    rate: form.rate,
    mode: form.mode,
    originalRate: null,
    amount: "0",
  };
}
