// What the codes window shows and sends that is worth getting exactly right:
// field types and options, the lines of a baseline comparison and the
// question before a baseline is deleted.
import type { Baseline, BaselineDiff, CodeType, IssuedChange } from "../../generated/bindings";
import { issuedQuestion } from "../../lib/certifiedChange";
import { formatNumber, rateText } from "../../lib/decimalText";
import { UDF_KIND_LABELS, labelOf, BASELINE_CHANGE_LABELS, CODE_TYPE_SCOPE_LABELS } from "../../lib/labels";

export function udfKindLabel(kind: string): string {
  return labelOf(UDF_KIND_LABELS, kind);
}

// Split at every comma and sent as they are: the back end trims the options
// and drops the empty ones.
export function udfOptionsOf(text: string): string[] {
  return text.split(",");
}

export function codeTypeScopeLabel(t: CodeType): string {
  return CODE_TYPE_SCOPE_LABELS[t.projectId === null ? "global" : "project"];
}

const NONE = "—";

// Figures with thousands separators, as every other money column shows them.
export function diffCell(value: string | null): string {
  return value === null ? NONE : formatNumber(value);
}

const rateCell = (value: string | null) => (value === null ? NONE : rateText(value));

export function fromTo(before: string | null, now: string | null, cell = diffCell): string {
  return `${cell(before)} → ${cell(now)}`;
}

// One comparison row as the table shows it, column by column.
export function diffColumns(d: BaselineDiff): string[] {
  return [
    d.billNo,
    d.ref,
    d.description,
    BASELINE_CHANGE_LABELS[d.change],
    fromTo(d.baselineQty, d.currentQty),
    fromTo(d.baselineRate, d.currentRate, rateCell),
    formatNumber(d.difference),
  ];
}

export function compareHeading(baselineName: string, rows: number): string {
  return `Compared with “${baselineName}”: ${rows} ${rows === 1 ? "difference" : "differences"}`;
}

// How many items a deletion strips, as its question says it.
export function itemsLosing(count: number, what: string): string {
  if (count === 0) return `No item carries ${what}.`;
  return count === 1 ? `1 item loses ${what}.` : `${count.toLocaleString("en-US")} items lose ${what}.`;
}

// The one question before a baseline is deleted. Deleting the contract one
// takes the original contract sum from the BoQ as it is, so the question
// names what that moves of the applications already sent out, valued
// before anything is sent, or says that nothing of them moves.
export function deleteBaselineText(b: Baseline, moved: IssuedChange | null): string {
  if (!b.isContract) return `Delete the baseline “${b.name}” (${b.items} items)?`;
  const figures = moved && moved.applications.length > 0 ? issuedQuestion(moved) : "No application already sent out moves.";
  return `Delete the contract baseline “${b.name}” (${b.items} items)? The project then has no contract baseline, and its original contract sum is taken from the BoQ as it is. ${figures}`;
}
