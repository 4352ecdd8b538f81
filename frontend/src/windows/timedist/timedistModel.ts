// The time distribution grid's rules without React: which target a row edits,
// the months a cell edit sends, and the curve shapes offered.
import type { DistRow, DistTarget, DistView } from "../../generated/bindings";

export const SHAPE_VALUES = ["s", "front", "back", "linear"] as const;
export type Shape = (typeof SHAPE_VALUES)[number];
export const SHAPE_LABELS: Record<Shape, string> = { s: "S-curve", front: "Front-loaded", back: "Back-loaded", linear: "Linear" };

export type Source = "manual" | "shape" | "schedule";
export const SOURCE_LABELS: Record<Source, string> = { manual: "Typed", shape: "Shape", schedule: "Schedule" };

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
