// The rules of the dashboard inputs dialog without React: which fields the
// rows table shows, the tab and preview texts, and which values a save sends.
import type { InputField, InputRow, InputType, UploadSummary } from "../../generated/bindings";

// Long texts stay in the editor, except the ones a row is read by.
const SHOWN_LONG = new Set(["description", "text", "information"]);

export function shownFields(type: InputType): InputField[] {
  return type.fields.filter((f) => f.kind !== "long" || SHOWN_LONG.has(f.key));
}

export function tabLabel(type: InputType, rows: readonly InputRow[] | undefined): string {
  return `${type.label} (${rows?.length ?? 0})`;
}

export function previewLine(summary: UploadSummary): string {
  const line = `${summary.label}: ${summary.new} new, ${summary.updates} update(s)`;
  // Read by its name all the same; its author may not have seen it.
  return summary.hiddenSheet ? `${line} (from a sheet hidden in the workbook)` : line;
}

// What the editor shows for a field: the row's value, a choice's first option when it has none.
export function shownValue(field: InputField, values: Record<string, string>): string {
  const v = values[field.key] ?? "";
  if (field.kind === "select" && !field.options.includes(v)) return field.options[0] ?? "";
  return v;
}

// An existing row sends every field it had with the user's changes over
// them; a new row sends only what the user changed, a choice left on its
// first option included in what it leaves out (the back end stores the first
// option and clears the rest for a missing value).
export function valuesToSend(type: InputType, original: Record<string, string> | null, changed: Record<string, string>): Record<string, string> {
  if (original) return { ...original, ...changed };
  const out: Record<string, string> = {};
  for (const f of type.fields) {
    const v = changed[f.key];
    if (v === undefined) continue;
    if (f.kind === "select" && v === f.options[0]) continue;
    out[f.key] = v;
  }
  return out;
}
