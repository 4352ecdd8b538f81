// What the registers window shows of a register view, without React: tab
// labels, the columns in the table, cell texts, the filter and the export's
// file name.
import type { ColDef, ColKind, RegisterDef, RegisterRowView, FlagLevel } from "../../generated/bindings";
import { formatNumber } from "../../lib/decimalText";

// "Commitments (POs & subcontract orders)" reads "Commitments", with the
// count after it when there are rows.
export function tabLabel(name: string, count: number): string {
  const short = name.replace(/\s*\([^()]*\)\s*$/, "");
  return count > 0 ? `${short} (${count})` : short;
}

// Long texts take too much room in the table; these few say what the row is.
const LONG_SHOWN = new Set(["description", "event", "subject", "work", "reason"]);

export function shownColumns(def: RegisterDef): ColDef[] {
  return def.cols.filter((c) => c.kind !== "long" || LONG_SHOWN.has(c.key));
}

const NUMERIC: Record<ColKind, boolean> = {
  text: false,
  long: false,
  number: true,
  money: true,
  date: false,
  int: true,
  pct: true,
  select: false,
  bool: false,
};

export function isNumeric(kind: ColKind): boolean {
  return NUMERIC[kind];
}

// A cell's classes: figures right-aligned, a long text cut to one line,
// a short text wrapping at its spaces (so that every register's money and
// status columns are in sight at 1280 wide), computed values in italics.
export function cellClass(kind: ColKind, computed: boolean): string | undefined {
  const wraps = kind === "text" || kind === "select";
  return (
    [isNumeric(kind) ? "num reg-figure" : "", kind === "long" ? "reg-long" : "", wraps ? "reg-text" : "", computed ? "reg-computed" : ""].join(" ").trim() ||
    undefined
  );
}

// Money with "," and two decimals (a text that is no plain number as it is),
// a percentage followed by " %", the rest as stored.
export function cellText(col: ColDef, value: string | undefined): string {
  if (value === undefined || value === "") return "";
  if (col.kind === "money") return formatNumber(value, 2);
  if (col.kind === "pct") return `${value} %`;
  return value;
}

// A row passes when the filter is empty or its JSON text holds the filter,
// both in lower case.
export function matchesFilter(row: RegisterRowView, filter: string): boolean {
  if (filter === "") return true;
  return JSON.stringify(row).toLowerCase().includes(filter.toLowerCase());
}

// "{project code} {register name with only letters, digits, _ and blanks}.xlsx"
export function exportFileName(projectCode: string, registerName: string): string {
  return `${projectCode} ${registerName.replace(/[^\p{L}\p{N}_ ]/gu, "")}.xlsx`;
}

export const FLAG_CLASS: Record<FlagLevel, string> = { bad: "reg-flag-bad", warn: "reg-flag-warn", info: "reg-flag-info" };

export function flagClass(level: string | null): string {
  return level === null ? "" : ((FLAG_CLASS as Record<string, string>)[level] ?? "");
}

export function weightsChanged(loaded: readonly string[] | null, edited: readonly string[]): boolean {
  if (!loaded) return false;
  return loaded.some((w, i) => w !== edited[i]);
}
