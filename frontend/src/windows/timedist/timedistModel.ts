// The time distribution grid's rules without React: which target a row edits,
// the months a cell edit sends, and how a row's marks read.
import type { DistRow, DistTarget, DistView } from "../../generated/bindings";

export function targetOf(row: DistRow): DistTarget {
  return row.billId !== null ? { billId: row.billId } : { itemId: row.itemId };
}

export function rowKey(row: DistRow): string {
  return row.billId !== null ? `b${row.billId}` : `i${row.itemId}`;
}

// The row's months with one cell replaced; a blank cell sends no month, so
// the edit leaves every other month of the row as it was.
export function pctWithCell(view: DistView, row: DistRow, column: number, text: string): [string, string][] {
  const pairs: [string, string][] = [];
  view.months.forEach((month, i) => {
    const value = i === column ? text.trim() : row.pct[i];
    if (value !== "") pairs.push([month, value]);
  });
  return pairs;
}

// The current month as a month key, the default of a new shape's range.
export function thisMonth(now: Date = new Date()): string {
  return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, "0")}`;
}

// The months a new shape proposes: the contract's start to its completion,
// where the terms give them; otherwise the months already spread, or this
// month alone.
export function shapeProposal(
  dates: { start: string | null; completion: string | null } | null,
  months: readonly string[],
  now: Date = new Date(),
): { from: string; to: string } {
  const month = (date: string | null) => (date && /^\d{4}-\d{2}/.test(date) ? date.slice(0, 7) : null);
  const fallbackFrom = months[0] ?? thisMonth(now);
  const fallbackTo = months[months.length - 1] ?? fallbackFrom;
  const from = month(dates?.start ?? null) ?? fallbackFrom;
  const to = month(dates?.completion ?? null) ?? (month(dates?.start ?? null) ? from : fallbackTo);
  return to < from ? { from, to: from } : { from, to };
}

// The OK column: a spread that adds up to 100 (or was cut short of it), and
// "—" for a row not spread at all, which has nothing to be right or wrong.
export function okMark(row: Pick<DistRow, "ok" | "source">): string {
  if (row.source === null) return "—";
  return row.ok ? "✓" : "✗";
}

// A month's percentage as a read-only cell shows it.
export const pctText = (text: string): string => (text === "" ? "" : `${text} %`);

// Curves from the schedule rewrite the bills' spreads: worth a question when
// a bill has one.
export const billsSpread = (view: DistView): string[] => view.rows.filter((r) => r.billId !== null && r.source !== null).map((r) => r.label);
