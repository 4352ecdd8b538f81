// The moves each status of a variation allows, and the forms of the header
// and line dialogs.
import {
  VO_LINE_MODE_VALUES,
  type ItemRow,
  type VariationHeader,
  type VariationRow,
  type VariationStatus,
  type VoAction,
  type VoIntegration,
  type VoLineMode,
  type VoLineRow,
} from "../../generated/bindings";
import { localToday } from "../../lib/dates";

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

// Whether the variation's lines went into the BoQ; said so when any item they
// went in as was deleted there since.
export function integratedText(row: VariationRow): string {
  if (!row.integrated) return "No";
  const n = row.createdDeleted;
  if (n === 0) return "Yes";
  return `Yes (${n} ${n === 1 ? "item" : "items"} deleted from the BoQ)`;
}

// An approved variation is locked until it is reopened.
export const isLocked = (row: VariationRow) => row.status === "approved";

export interface HeaderForm {
  ref: string;
  title: string;
  reason: string;
  date: string;
  integration: VoIntegration;
  billId: string; // "" for none
}
// The reference a new variation is offered: the highest numbered one's
// number plus one, with its prefix and as many digits (VO-009 gives VO-010);
// VO-001 for the first.
export function nextVoRef(refs: readonly string[]): string {
  let best: { prefix: string; digits: string; n: bigint } | null = null;
  for (const ref of refs) {
    const m = /^(.*?)(\d+)$/.exec(ref.trim());
    if (m && (best === null || BigInt(m[2]) > best.n)) best = { prefix: m[1], digits: m[2], n: BigInt(m[2]) };
  }
  if (!best) return "VO-001";
  return best.prefix + (best.n + 1n).toString().padStart(best.digits.length, "0");
}

export function headerFormOf(row: VariationRow | null, ref = ""): HeaderForm {
  if (!row) return { ref, title: "", reason: "", date: localToday(), integration: "separate", billId: "" };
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
  mode: VoLineMode;
  boqItemId: string; // "" for none
  description: string;
  unit: string;
  qty: string;
  rate: string;
}
export function lineFormOf(line: VoLineRow | null): LineForm {
  if (!line) return { mode: "add", boqItemId: "", description: "", unit: "", qty: "", rate: "" };
  return {
    mode: (VO_LINE_MODE_VALUES as readonly string[]).includes(line.mode) ? (line.mode as VoLineMode) : "add",
    boqItemId: line.boqItemId === null ? "" : String(line.boqItemId),
    description: line.description,
    unit: line.unit,
    qty: line.qty,
    rate: line.rate,
  };
}
// Omissions and rate changes name the item they change.
export const needsItem = (mode: VoLineMode) => mode !== "add";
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

// Choosing the BoQ item fills the line's description, unit, quantity and rate
// from it. A field the user typed is kept: only one still empty, or still
// holding what the item chosen before put there, takes the item's.
const FROM_ITEM = ["description", "unit", "qty", "rate"] as const;
export function withItem(form: LineForm, item: ItemRow | null, before: ItemRow | null): LineForm {
  const next = { ...form, boqItemId: item ? String(item.id) : "" };
  if (!item) return next;
  for (const f of FROM_ITEM) {
    if (form[f] === "" || (before !== null && form[f] === before[f])) next[f] = item[f];
  }
  return next;
}
