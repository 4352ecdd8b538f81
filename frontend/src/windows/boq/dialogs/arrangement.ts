// The BoQ grid's arrangement (columns, decimals, grouping, sort, filter) and the
// rules of a filter: how they are written to and read from saved layouts and
// saved filters, and how a filter's rules decide whether an item is shown.
import type { BillRow, ItemRow, Layout } from "../../../generated/bindings";
import { comparePlainDecimals, isPlainNumber } from "../../../lib/decimalText";

export interface FilterRule {
  field: string;
  op: string;
  value: string;
}

export interface FilterRules {
  // "all": every rule must hold; anything else: at least one.
  match: string;
  rules: FilterRule[];
}

export interface GridColumn {
  key: string;
  width: number;
  visible: boolean;
}

export interface SortEntry {
  key: string;
  desc: boolean;
}

export interface GridArrangement {
  columns: GridColumn[];
  decimals: number;
  group1: string | null;
  group2: string | null;
  sort: SortEntry[];
  filters: FilterRules;
  // The id of a predefined filter kept with the layout; absent means none.
  predefined?: string | null;
}

export const FILTER_OPS: { op: string; label: string }[] = [
  { op: "=", label: "equals" },
  { op: "!=", label: "is not" },
  { op: ">", label: ">" },
  { op: ">=", label: "≥" },
  { op: "<", label: "<" },
  { op: "<=", label: "≤" },
  { op: "contains", label: "contains" },
  { op: "empty", label: "is empty" },
  { op: "notEmpty", label: "is not empty" },
];

export const ITEM_FIELDS = [
  "ref",
  "description",
  "unit",
  "qty",
  "rate",
  "amount",
  "budget",
  "basis",
  "feePct",
  "section",
  "activityCode",
  "resourceId",
  "remarks",
  "bill",
] as const;

export const DEFAULT_VISIBLE = ["ref", "description", "unit", "qty", "rate", "amount", "remarks"];
export const DEFAULT_DECIMALS = 2;
export const LAYOUT_UNREADABLE = "This layout could not be read.";

const NUMERIC_FIELDS = new Set(["qty", "rate", "amount", "budget", "feePct"]);
const DECIMAL_FIELDS = new Set(["qty", "rate", "amount", "budget"]);

export function emptyRules(): FilterRules {
  return { match: "all", rules: [] };
}

export function newRule(): FilterRule {
  return { field: "description", op: "contains", value: "" };
}

// ---------------------------------------------------------------- filter rules

// Member order is fixed so that the same filter always gives the same text.
export function rulesToJson(rules: FilterRules): string {
  return JSON.stringify(rulesObject(rules));
}

function rulesObject(rules: FilterRules) {
  return {
    match: rules.match,
    rules: rules.rules.map((r) => ({ field: r.field, op: r.op, value: r.value })),
  };
}

// Reads a rules object as it comes out of JSON; null when it is not one.
// Elements that are not rule objects are dropped, non-text members read as "".
export function rulesFromValue(v: unknown): FilterRules | null {
  if (!isObject(v) || !Array.isArray(v.rules)) return null;
  const rules: FilterRule[] = [];
  for (const r of v.rules) {
    if (!isObject(r)) continue;
    rules.push({ field: asText(r.field), op: asText(r.op), value: asText(r.value) });
  }
  return { match: typeof v.match === "string" ? v.match : "all", rules };
}

export function rulesFromJson(text: string): FilterRules | null {
  try {
    return rulesFromValue(JSON.parse(text));
  } catch {
    return null;
  }
}

function isObject(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

function asText(v: unknown): string {
  return typeof v === "string" ? v : "";
}

// --------------------------------------------------------- reading an item

export type BillLookup = ReadonlyMap<number, Pick<BillRow, "no" | "name">>;

export function billLookup(bills: readonly BillRow[]): BillLookup {
  return new Map(bills.map((b) => [b.id, b]));
}

// The text of an item that a rule (and the sort) reads for a field.
export function itemText(item: ItemRow, field: string, bills: BillLookup): string {
  if (field.startsWith("udf:")) return item.udf[field.slice(4)] ?? "";
  if (field.startsWith("code:")) {
    const v = item.codes[field.slice(5)];
    return v === undefined || v === null ? "" : String(v);
  }
  switch (field) {
    case "ref":
    case "description":
    case "unit":
    case "section":
    case "remarks":
    case "activityCode":
    case "qty":
    case "rate":
    case "amount":
    case "basis":
    case "budget":
      return item[field] ?? "";
    case "bill": {
      const b = bills.get(item.billId);
      return b ? `${b.no} ${b.name}` : "";
    }
    default:
      // feePct, resourceId and unknown fields read nothing.
      return "";
  }
}

// ---------------------------------------------------------- comparisons

const textCollator = new Intl.Collator("en", { sensitivity: "base" });
const sortCollator = new Intl.Collator("en", { sensitivity: "base", numeric: true });

function isDecimalField(field: string): boolean {
  return DECIMAL_FIELDS.has(field) || field.startsWith("udf:");
}

function compareRuleOperands(field: string, text: string, value: string): number {
  const v = value.trim();
  if (isDecimalField(field) && isPlainNumber(v) && (text === "" || isPlainNumber(text))) return comparePlainDecimals(text === "" ? "0" : text, v);
  return textCollator.compare(text, value);
}

export function ruleHolds(item: ItemRow, rule: FilterRule, bills: BillLookup): boolean {
  const text = itemText(item, rule.field, bills);
  switch (rule.op) {
    case "empty":
      return text.trim() === "";
    case "notEmpty":
      return text.trim() !== "";
    case "contains":
      return text.toLowerCase().includes(rule.value.toLowerCase());
  }
  const c = compareRuleOperands(rule.field, text, rule.value);
  switch (rule.op) {
    case "=":
      return c === 0;
    case "!=":
      return c !== 0;
    case ">":
      return c > 0;
    case ">=":
      return c >= 0;
    case "<":
      return c < 0;
    case "<=":
      return c <= 0;
    default:
      return false;
  }
}

// A filter without rules is not applied, so every item passes it.
export function itemMatches(item: ItemRow, rules: FilterRules, bills: BillLookup): boolean {
  if (rules.rules.length === 0) return true;
  if (rules.match === "all") return rules.rules.every((r) => ruleHolds(item, r, bills));
  return rules.rules.some((r) => ruleHolds(item, r, bills));
}

// The ids to show: those that pass, and every item above a shown one, so that
// a shown sub-item keeps its summary items in view.
export function withAncestors(items: readonly ItemRow[], passes: (item: ItemRow) => boolean): Set<number> {
  const byId = new Map(items.map((i) => [i.id, i]));
  const shown = new Set<number>();
  for (const item of items) {
    if (!passes(item)) continue;
    let cur: ItemRow | undefined = item;
    while (cur && !shown.has(cur.id)) {
      shown.add(cur.id);
      cur = cur.parentId === null ? undefined : byId.get(cur.parentId);
    }
  }
  return shown;
}

// Order of two items by a column, as the grid sorts: decimals for the money and
// quantity columns (empty counting as 0), otherwise case- and accent-blind text
// with runs of digits taken by their value.
export function compareItemsBy(field: string, bills: BillLookup): (a: ItemRow, b: ItemRow) => number {
  if (DECIMAL_FIELDS.has(field)) {
    const num = (i: ItemRow) => {
      const t = itemText(i, field, bills).trim();
      return isPlainNumber(t) ? t : "0";
    };
    return (a, b) => comparePlainDecimals(num(a), num(b));
  }
  return (a, b) => sortCollator.compare(itemText(a, field, bills), itemText(b, field, bills));
}

// ---------------------------------------------------------- columns and layouts

export function isNumericColumn(key: string, numberUdfs: ReadonlySet<string> = new Set()): boolean {
  return NUMERIC_FIELDS.has(key) || numberUdfs.has(key);
}

// numberUdfs: the column keys ("udf:<id>") of the number fields. The columns
// shown at first fit beside the navigator at 1280 wide, Remarks included: a
// unit is a short text, and a description longer than its column shows whole
// on hover.
export function defaultWidth(key: string, numberUdfs: ReadonlySet<string> = new Set()): number {
  if (key === "description") return 310;
  if (key === "remarks") return 180;
  if (key === "unit") return 64;
  // An amount holds the bill's total in its band.
  if (key === "amount") return 120;
  if (key === "ref" || isNumericColumn(key, numberUdfs)) return 110;
  return 120;
}

export interface LayoutTexts {
  columns: string;
  group1: string | null;
  group2: string | null;
  sort: string;
  filters: string;
}

export function arrangementToLayoutTexts(a: GridArrangement): LayoutTexts {
  const widths: Record<string, number> = {};
  for (const c of a.columns) widths[c.key] = c.width;
  const columns = {
    visible: a.columns.filter((c) => c.visible).map((c) => c.key),
    widths,
    decimals: a.decimals,
  };
  const first = a.sort.find((s) => s.key !== "bill");
  const sort = first ? [{ field: first.key, dir: first.desc ? "desc" : "asc" }] : [];
  const filters = {
    predefined: a.predefined ?? null,
    filter: a.filters.rules.length > 0 ? rulesObject(a.filters) : null,
  };
  const group1 = a.group1 || null;
  return {
    columns: JSON.stringify(columns),
    group1,
    group2: group1 ? a.group2 || null : null,
    sort: JSON.stringify(sort),
    filters: JSON.stringify(filters),
  };
}

export interface ReadOptions {
  // Every column the window knows, in its default order; those the layout
  // does not show are kept after the shown ones, hidden.
  knownKeys?: readonly string[];
  numberUdfs?: ReadonlySet<string>;
}

// Reads a saved layout; members that are missing fall back to the window's
// defaults. Null when one of the texts is not JSON.
export function arrangementFromLayout(l: LayoutTexts, opts: ReadOptions = {}): GridArrangement | null {
  let columns: unknown, sort: unknown, filters: unknown;
  try {
    columns = JSON.parse(l.columns);
    sort = JSON.parse(l.sort);
    filters = JSON.parse(l.filters);
  } catch {
    return null;
  }
  const cols = isObject(columns) ? columns : {};
  const visible = Array.isArray(cols.visible) ? cols.visible.filter((k): k is string => typeof k === "string") : DEFAULT_VISIBLE;
  const widths = isObject(cols.widths) ? cols.widths : {};
  const widthOf = (key: string) => {
    const w = widths[key];
    return typeof w === "number" && Number.isFinite(w) && w > 0 ? w : defaultWidth(key, opts.numberUdfs);
  };
  const seen = new Set<string>();
  const out: GridColumn[] = [];
  for (const key of visible) {
    if (seen.has(key)) continue;
    seen.add(key);
    out.push({ key, width: widthOf(key), visible: true });
  }
  for (const key of opts.knownKeys ?? []) {
    if (seen.has(key)) continue;
    seen.add(key);
    out.push({ key, width: widthOf(key), visible: false });
  }
  const d = cols.decimals;
  const decimals = typeof d === "number" && Number.isInteger(d) && d >= 0 && d <= 6 ? d : DEFAULT_DECIMALS;

  const sortEntries: SortEntry[] = [];
  if (Array.isArray(sort)) {
    const s = sort[0];
    if (isObject(s) && typeof s.field === "string" && s.field !== "" && s.field !== "bill") sortEntries.push({ key: s.field, desc: s.dir === "desc" });
  }

  const f = isObject(filters) ? filters : {};
  const predefined = typeof f.predefined === "string" ? f.predefined : null;
  const rules = rulesFromValue(f.filter) ?? emptyRules();

  const group1 = l.group1 || null;
  return {
    columns: out,
    decimals,
    group1,
    group2: group1 ? l.group2 || null : null,
    sort: sortEntries,
    filters: rules,
    predefined,
  };
}

export function layoutFromArrangement(a: GridArrangement, name: string, shared: boolean, id: number | null = null): Layout {
  return { id, name, window: "boq", shared, ...arrangementToLayoutTexts(a) };
}

// The grid's columns and decimals as the user last chose them, kept per user
// so that the window opens again as it was left.
export const COLUMNS_SETTING = "boq.columns";

export function columnsSettingOf(a: GridArrangement): string {
  return arrangementToLayoutTexts(a).columns;
}

// `base` with the stored columns and decimals; null when nothing readable is stored.
export function arrangementWithColumns(base: GridArrangement, stored: string | undefined, knownKeys: readonly string[]): GridArrangement | null {
  if (!stored) return null;
  const read = arrangementFromLayout({ columns: stored, group1: null, group2: null, sort: "[]", filters: "{}" }, { knownKeys });
  if (!read || !read.columns.some((c) => c.visible)) return null;
  return { ...base, columns: read.columns, decimals: read.decimals };
}
