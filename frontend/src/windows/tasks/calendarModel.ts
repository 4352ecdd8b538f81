// The month grid of the QS calendar (Monday first, days off from the
// project's working-day mask), month navigation, and the task form's text
// turned into the task the back end reads.
import type { AgendaEntry, QsTask } from "../../generated/bindings";
import { optionalWholeOf } from "../../lib/fieldRules";
import type { QsRepeat, QsTaskKind } from "../../lib/labels";

export interface DayCell {
  date: string; // YYYY-MM-DD
  day: number;
  inMonth: boolean;
  weekday: number; // 0 = Monday
}

const pad = (n: number) => String(n).padStart(2, "0");
const iso = (d: Date) => `${d.getUTCFullYear()}-${pad(d.getUTCMonth() + 1)}-${pad(d.getUTCDate())}`;

export function monthOf(date: string): string {
  return date.slice(0, 7);
}

// The month `delta` months from `month` (YYYY-MM).
export function shiftMonth(month: string, delta: number): string {
  const [y, m] = month.split("-").map(Number);
  const d = new Date(Date.UTC(y, m - 1 + delta, 1));
  return `${d.getUTCFullYear()}-${pad(d.getUTCMonth() + 1)}`;
}

// Whole weeks from the Monday on or before the 1st to the Sunday on or after the last day.
export function monthGrid(month: string): DayCell[][] {
  const [y, m] = month.split("-").map(Number);
  const first = new Date(Date.UTC(y, m - 1, 1));
  const lead = (first.getUTCDay() + 6) % 7;
  const cursor = new Date(Date.UTC(y, m - 1, 1 - lead));
  const weeks: DayCell[][] = [];
  do {
    const week: DayCell[] = [];
    for (let i = 0; i < 7; i++) {
      week.push({ date: iso(cursor), day: cursor.getUTCDate(), inMonth: cursor.getUTCMonth() === m - 1, weekday: i });
      cursor.setUTCDate(cursor.getUTCDate() + 1);
    }
    weeks.push(week);
  } while (cursor.getUTCMonth() === m - 1);
  return weeks;
}

// A weekday past the end of a short mask works, as the back end reads it.
export function isDayOff(workDays: string, weekday: number): boolean {
  return weekday < workDays.length && workDays[weekday] !== "1";
}

export function entriesByDate(entries: readonly AgendaEntry[]): Map<string, AgendaEntry[]> {
  const out = new Map<string, AgendaEntry[]>();
  for (const e of entries) out.set(e.date, [...(out.get(e.date) ?? []), e]);
  return out;
}

export function entryState(e: AgendaEntry): "done" | "overdue" | "reminder" | "open" {
  if (e.done) return "done";
  if (e.overdue) return "overdue";
  if (e.reminder) return "reminder";
  return "open";
}

// The form's fields as typed.
export interface TaskDraft {
  id: number | null;
  title: string;
  kind: QsTaskKind | string;
  repeat: QsRepeat | string;
  date: string;
  until: string;
  nonWorking: boolean;
  reminderDays: string;
  assigneeId: string; // "" for none
  notes: string;
}

export function newDraft(date: string): TaskDraft {
  return { id: null, title: "", kind: "task", repeat: "none", date, until: "", nonWorking: false, reminderDays: "3", assigneeId: "", notes: "" };
}

export function draftOf(t: QsTask): TaskDraft {
  return {
    id: t.id,
    title: t.title,
    kind: t.type,
    repeat: t.repeat,
    date: t.date,
    until: t.until ?? "",
    nonWorking: t.nonWorking,
    reminderDays: String(t.reminderDays),
    assigneeId: t.assigneeId === null ? "" : String(t.assigneeId),
    notes: t.notes,
  };
}

export const REMINDER_LABEL = "Reminder (days before)";

// Reminder days are whole days, blank meaning none; anything else typed is
// refused in words (FieldProblem) before the task is sent.
export function taskOf(d: TaskDraft): QsTask {
  return {
    id: d.id,
    title: d.title,
    type: d.kind,
    repeat: d.repeat,
    date: d.date,
    until: d.until.trim() === "" ? null : d.until,
    nonWorking: d.nonWorking,
    reminderDays: optionalWholeOf(REMINDER_LABEL, d.reminderDays) ?? 0,
    assigneeId: d.assigneeId === "" ? null : Number(d.assigneeId),
    notes: d.notes,
  };
}
