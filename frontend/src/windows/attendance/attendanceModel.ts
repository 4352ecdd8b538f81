// The month grid without React: which month, which days, which rows, and
// which typed cells are changes to send.
import type { AttendanceEdit, AttendanceMonth } from "../../generated/bindings";

// YYYY-MM of a local date.
export function monthOf(d: Date): string {
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}`;
}

// The month `by` months after `month` (YYYY-MM).
export function shiftMonth(month: string, by: number): string {
  const [y, m] = month.split("-").map(Number);
  const n = y * 12 + (m - 1) + by;
  return `${Math.floor(n / 12)}-${String((n % 12) + 1).padStart(2, "0")}`;
}

// Every day of the month as YYYY-MM-DD.
export function daysOf(month: string): string[] {
  const [y, m] = month.split("-").map(Number);
  const count = new Date(Date.UTC(y, m, 0)).getUTCDate();
  return Array.from({ length: count }, (_, i) => `${month}-${String(i + 1).padStart(2, "0")}`);
}

export interface GridRow {
  staffId: number;
  name: string;
  positionId: number | null;
  // A deleted staff member whose days still count in the month: shown, never edited.
  deleted: boolean;
}

const DELETED = " (deleted)";

// Live staff by name, then deleted staff who have units in the month, named
// and marked so (a member the month does not name is still never an id).
export function gridRows(m: AttendanceMonth): GridRow[] {
  const rows: GridRow[] = m.staff.map((s) => ({ staffId: s.id ?? 0, name: s.name, positionId: s.positionId, deleted: false }));
  const live = new Set(rows.map((r) => String(r.staffId)));
  const gone = Object.keys(m.units)
    .filter((id) => !live.has(id))
    .map(Number)
    .sort((a, b) => a - b);
  for (const id of gone) {
    const member = m.deletedStaff.find((s) => s.id === id);
    rows.push({ staffId: id, name: `${member?.name ?? "A staff member"}${DELETED}`, positionId: member?.positionId ?? null, deleted: true });
  }
  return rows;
}

// The positions deleted since whose staff still hold days in the month, with
// the month's value of each, named and marked so.
export function deletedPositionValues(m: AttendanceMonth): { key: string; title: string; value: string }[] {
  return Object.keys(m.values)
    .filter((id) => !m.positions.some((p) => String(p.id) === id))
    .map((id) => ({ key: id, title: `${m.deletedPositions.find((p) => String(p.id) === id)?.title ?? "A position"}${DELETED}`, value: m.values[id] }));
}

export const cellKey = (staffId: number, date: string) => `${staffId}|${date}`;

// The stored text of a cell, "" when the day has no row.
export function storedUnits(m: AttendanceMonth, staffId: number, date: string): string {
  return m.units[String(staffId)]?.[date] ?? "";
}

// The typed cells that differ from what is stored, in grid order. A blank
// cell clears the day; "0" records a zero.
export function pendingEdits(m: AttendanceMonth, typed: Record<string, string>, rows: GridRow[], days: string[]): AttendanceEdit[] {
  const out: AttendanceEdit[] = [];
  for (const r of rows) {
    if (r.deleted) continue;
    for (const d of days) {
      const text = typed[cellKey(r.staffId, d)];
      if (text === undefined) continue;
      if (text.trim() === storedUnits(m, r.staffId, d)) continue;
      out.push({ staffId: r.staffId, date: d, units: text });
    }
  }
  return out;
}

// Typed cells are kept across months until saved. Leaving a month drops the
// cells of it that say what is stored, so that those left are real changes.
export function withoutUnchanged(m: AttendanceMonth, typed: Record<string, string>, month: string): Record<string, string> {
  const out: Record<string, string> = {};
  for (const [key, text] of Object.entries(typed)) {
    const [staff, date] = key.split("|");
    if (date.startsWith(`${month}-`) && text.trim() === storedUnits(m, Number(staff), date)) continue;
    out[key] = text;
  }
  return out;
}

// The typed cells of every month but `month`.
export function otherMonths(typed: Record<string, string>, month: string): Record<string, string> {
  return Object.fromEntries(Object.entries(typed).filter(([key]) => !key.split("|")[1].startsWith(`${month}-`)));
}

// The months other than `month` that hold unsaved cells, in order, with their counts.
export function monthsWaiting(typed: Record<string, string>, month: string): { month: string; cells: number }[] {
  const counts = new Map<string, number>();
  for (const key of Object.keys(otherMonths(typed, month))) {
    const of = key.split("|")[1].slice(0, 7);
    counts.set(of, (counts.get(of) ?? 0) + 1);
  }
  return [...counts].sort(([a], [b]) => a.localeCompare(b)).map(([m, cells]) => ({ month: m, cells }));
}

export function waitingText(waiting: readonly { month: string; cells: number }[]): string {
  const parts = waiting.map((w) => `${w.month} (${w.cells} ${w.cells === 1 ? "cell" : "cells"})`);
  return `Not saved yet in ${parts.join(", ")}: go back to ${waiting.length === 1 ? "that month" : "each month"} and save.`;
}
