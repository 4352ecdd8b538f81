// What the notices window shows of notices and templates, without React: the
// time-bar state's text and colour, the template chooser's groups, the
// template dialog's time-bar, the claims list's labels, the letter's name and
// the placeholders its text would still hold.
import type { Notice as NoticeRecord, NoticeTemplate, RegisterRowView, TimeBar } from "../../generated/bindings";
import { optionalWholeOf } from "../../lib/fieldRules";
import { isBlank, trimWhiteSpace } from "../../lib/whiteSpace";

export type TimeBarTone = "open" | "bad" | "good";
const TONE_CLASS: Record<TimeBarTone, string> = { open: "nt-bar-open", bad: "nt-bar-bad", good: "nt-bar-good" };

// Nothing for no state or no event; the days left, late, barred or in time.
export function timeBarShown(state: TimeBar | null): { text: string; className: string } | null {
  if (state === null) return null;
  switch (state.state) {
    case "noEvent":
      return null;
    case "open":
      return { text: `${state.days} day(s) left`, className: TONE_CLASS.open };
    case "late":
      return { text: `late by ${state.days} day(s)`, className: TONE_CLASS.bad };
    case "barred":
      return { text: `time-barred ${state.days} day(s) ago`, className: TONE_CLASS.bad };
    case "inTime":
      return { text: "in time", className: TONE_CLASS.good };
  }
}

export interface TemplateGroup {
  form: string;
  entries: { id: number; label: string }[];
}

// Grouped by contract form in the order the forms first occur; an entry reads
// "clause — title", or the title alone without a clause.
export function templateGroups(templates: readonly NoticeTemplate[]): TemplateGroup[] {
  const groups: TemplateGroup[] = [];
  for (const t of templates) {
    if (t.id === null) continue;
    let g = groups.find((x) => x.form === t.form);
    if (!g) {
      g = { form: t.form, entries: [] };
      groups.push(g);
    }
    g.entries.push({ id: t.id, label: t.clause === "" ? t.title : `${t.clause} — ${t.title}` });
  }
  return groups;
}

export function templateTimeBar(days: number): string {
  return days === 0 ? "—" : `${days} d`;
}

// A copy of a template is a new one of the user's own.
export function copyOf(t: NoticeTemplate): NoticeTemplate {
  return { ...t, id: null, builtin: false, title: `${t.title} (copy)` };
}

export interface ClaimChoice {
  id: number;
  label: string;
}

// "{ref} {event}", cut to 60 characters.
export function claimChoices(rows: readonly RegisterRowView[]): ClaimChoice[] {
  return rows.map((r) => ({
    id: r.id,
    label: Array.from(`${r.ref} ${r.values.event ?? ""}`)
      .slice(0, 60)
      .join(""),
  }));
}

export function letterFileName(projectCode: string, no: string): string {
  return `${projectCode} ${no}.docx`;
}

export const TIME_BAR_LABEL = "Time-bar (days)";

// The time-bar's days, blank meaning none (0); any other text that is not a
// whole number is refused in words before the notice is sent.
export function daysOf(text: string): number {
  return optionalWholeOf(TIME_BAR_LABEL, text) ?? 0;
}

// The letter as the back end writes it from the notice as it stands: one scan
// of the text, each "{{name}}" (white space around the name trimmed) that one
// of the notice's own fields fills replaced by it, a blank field filling
// nothing; other placeholders, and all from an unclosed "{{" on, as written.
export function letterText(n: Pick<NoticeRecord, "no" | "clause" | "recipient" | "subject" | "date" | "eventDate" | "body">): string {
  const fields: Record<string, string | null> = {
    ref: n.no,
    clause: n.clause,
    to: n.recipient,
    subject: n.subject,
    date: n.date,
    event_date: n.eventDate,
  };
  let out = "";
  let at = 0;
  for (;;) {
    const open = n.body.indexOf("{{", at);
    if (open < 0) break;
    const close = n.body.indexOf("}}", open + 2);
    if (close < 0) break;
    const name = trimWhiteSpace(n.body.slice(open + 2, close));
    const value = Object.hasOwn(fields, name) ? fields[name] : null;
    out += n.body.slice(at, open) + (value !== null && !isBlank(value) ? value : n.body.slice(open, close + 2));
    at = close + 2;
  }
  return out + n.body.slice(at);
}

// The placeholders a letter written now would still carry ("{{details}}"),
// each once, in the order they first appear.
export function placeholdersLeft(n: Parameters<typeof letterText>[0]): string[] {
  const found = letterText(n).match(/\{\{[^{}]*\}\}/g) ?? [];
  return [...new Set(found)];
}

export function placeholderQuestion(no: string, left: readonly string[]): string {
  const which = left.length === 1 ? `the placeholder ${left[0]}` : `the placeholders ${left.join(", ")}`;
  return `The text of notice ${no} still holds ${which}. Write the letter with ${left.length === 1 ? "it as it stands" : "them as they stand"}?`;
}

// A new draft is not sent yet: its "Sent on" starts empty and is filled
// when the user gives it a date or marks the notice sent.
export function unsentDraft(draft: NoticeRecord): NoticeRecord {
  return draft.status === "draft" ? { ...draft, date: null } : draft;
}

// Marking a notice sent without a date dates it `today`; a date given stays.
export function withSentDate<T extends { status: string; date: string | null }>(n: T, status: string, today: string): T {
  return { ...n, status, date: status === "sent" && !n.date ? today : n.date };
}
