// The BoQ grid's data work, kept apart from React so it can be tested on its
// own: merging a patch into the held view, reading an item's cell text,
// ordering texts and decimals, and turning the view into the flat list of
// rows the virtual grid draws (bills or groups, each with its item tree).
import type { BillRow, BoqPatch, BoqView, ItemRow } from "../../generated/bindings";
import { compareDecimal as comparePlainDecimals, isPlainNumber } from "./dialogs/arrangement";

export type GridRow =
  | { kind: "bill"; key: string; bill: BillRow; open: boolean }
  | { kind: "group"; key: string; level: number; label: string; count: number; amount: string; open: boolean }
  | { kind: "item"; key: string; item: ItemRow; depth: number; hasChildren: boolean; open: boolean };

// The patch replaces the items it carries in place, drops the removed ones
// and brings the project-wide parts; items the view does not hold are ignored.
export function mergePatch(view: BoqView, patch: BoqPatch): BoqView {
  const fresh = new Map(patch.items.map((i) => [i.id, i]));
  const removed = new Set(patch.removed);
  const items: ItemRow[] = [];
  for (const i of view.items) {
    if (removed.has(i.id)) continue;
    items.push(fresh.get(i.id) ?? i);
  }
  return {
    ...view,
    version: patch.version,
    items,
    bills: patch.bills,
    totals: patch.totals,
    duplicates: patch.duplicates,
    canUndo: patch.canUndo,
    canRedo: patch.canRedo,
  };
}

export function billLabel(b: BillRow | undefined): string {
  return b ? `${b.no} ${b.name}` : "";
}

// The item's text in a column, as sorting and filter rules read it.
export function cellText(item: ItemRow, col: string, bills: Map<number, BillRow>): string {
  if (col.startsWith("udf:")) return item.udf[col.slice(4)] ?? "";
  if (col.startsWith("code:")) {
    const v = item.codes[col.slice(5)];
    return v === undefined ? "" : String(v);
  }
  switch (col) {
    case "bill":
      return billLabel(bills.get(item.billId));
    case "resourceId":
      return item.resourceId === null ? "" : String(item.resourceId);
    case "budget":
    case "basis":
    case "feePct":
      return item[col] ?? "";
    case "ref":
    case "description":
    case "unit":
    case "qty":
    case "rate":
    case "amount":
    case "section":
    case "activityCode":
    case "remarks":
      return item[col];
    default:
      return "";
  }
}

// A number's text without its thousands separators, read as the server reads
// them: commas only between groups of three digits of the whole part
// ("1,250.50"). Any other comma ("0,5", "1,2,3") stays, so the server answers
// that the text is not a number rather than reading a decimal comma as a
// number ten times larger.
const GROUPED = /^[+-]?[1-9]\d{0,2}(,\d{3})+(\.\d*)?([eE][+-]?\d+)?$/;
export function withoutThousandsCommas(text: string): string {
  const t = text.trim();
  return GROUPED.test(t) ? t.replace(/,/g, "") : t;
}

function scaled(text: string, scale: number): bigint {
  const t = text.trim().replace(/,/g, "");
  const neg = t.startsWith("-");
  const body = neg ? t.slice(1) : t;
  const [int = "0", frac = ""] = body.split(".");
  const v = BigInt((int || "0") + frac.padEnd(scale, "0").slice(0, scale));
  return neg ? -v : v;
}

// Exact comparison of two decimal texts; an empty text, or one that is not a
// number, counts as 0.
export function compareDecimal(a: string, b: string): number {
  const plain = (t: string) => {
    const s = withoutThousandsCommas(t);
    return isPlainNumber(s) ? s : "0";
  };
  return comparePlainDecimals(plain(a), plain(b));
}

// Letter case and accents do not count; runs of digits order by their value.
const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: "base" });
export function compareText(a: string, b: string): number {
  return collator.compare(a, b);
}

export const DECIMAL_COLUMNS = new Set(["qty", "rate", "amount", "budget"]);

export function sumMoney(texts: string[]): string {
  let total = 0n;
  for (const t of texts) total += scaled(t, 2);
  return formatScaled(total, 2);
}

// The exact difference a − b of two money texts.
export function differenceMoney(a: string, b: string): string {
  return formatScaled(scaled(a, 2) - scaled(b, 2), 2);
}

function fracLen(text: string): number {
  const dot = text.indexOf(".");
  return dot < 0 ? 0 : text.length - dot - 1;
}

function formatScaled(v: bigint, scale: number): string {
  const neg = v < 0n;
  const digits = (neg ? -v : v).toString().padStart(scale + 1, "0");
  const int = digits.slice(0, digits.length - scale);
  const frac = digits.slice(digits.length - scale);
  return `${neg ? "-" : ""}${int}${scale ? `.${frac}` : ""}`;
}

// A decimal text for display: rounded half away from zero to `decimals`
// places when given, thousands separated.
export function formatNumber(text: string | null, decimals?: number): string {
  if (text === null || text === "") return "";
  const t = text.trim();
  if (!isPlainNumber(t)) return text;
  let out = t;
  if (decimals !== undefined) {
    const s = fracLen(t);
    let v = scaled(t, Math.max(s, decimals));
    const drop = Math.max(s, decimals) - decimals;
    if (drop > 0) {
      const p = 10n ** BigInt(drop);
      const half = p / 2n;
      v = v < 0n ? -((-v + half) / p) : (v + half) / p;
    }
    out = formatScaled(v, decimals);
  }
  const neg = out.startsWith("-");
  const body = neg ? out.slice(1) : out;
  const [int, frac] = body.split(".");
  const grouped = int.replace(/\B(?=(\d{3})+(?!\d))/g, ",");
  return `${neg ? "-" : ""}${grouped}${frac !== undefined ? `.${frac}` : ""}`;
}

export interface RowOptions {
  collapsed: Set<string>;
  group1: string | null;
  group2: string | null;
  sort: { key: string; desc: boolean } | null;
  // Whether an item passes the active filters; passing items keep their summaries in view.
  keep: ((item: ItemRow) => boolean) | null;
  // Order of two items by the sort key; the model's own comparison when absent.
  compare?: (a: ItemRow, b: ItemRow) => number;
  // The text a group shows for an item's value in a grouping column.
  groupText?: (item: ItemRow, key: string) => string;
}

export function compareBy(key: string, bills: Map<number, BillRow>): (a: ItemRow, b: ItemRow) => number {
  if (DECIMAL_COLUMNS.has(key)) return (a, b) => compareDecimal(cellText(a, key, bills), cellText(b, key, bills));
  return (a, b) => compareText(cellText(a, key, bills), cellText(b, key, bills));
}

// The items of one bill as a tree drawn from the flat view order: a parent
// that is not a live item of the same bill makes its item a top-level one.
function billTree(items: ItemRow[]): { roots: ItemRow[]; children: Map<number, ItemRow[]> } {
  const ids = new Set(items.map((i) => i.id));
  const children = new Map<number, ItemRow[]>();
  const roots: ItemRow[] = [];
  for (const i of items) {
    if (i.parentId !== null && ids.has(i.parentId) && i.parentId !== i.id) {
      const list = children.get(i.parentId);
      if (list) list.push(i);
      else children.set(i.parentId, [i]);
    } else roots.push(i);
  }
  return { roots, children };
}

// The item's parent in the tree the grid draws: null when its parent link
// names no live item of the same bill, since such an item stands at the top level.
export function treeParentId(view: BoqView, item: ItemRow): number | null {
  if (item.parentId === null || item.parentId === item.id) return null;
  const parent = view.items.find((i) => i.id === item.parentId);
  return parent && parent.billId === item.billId ? parent.id : null;
}

// Every item that passes `keep`, with the chain of its parents.
export function keptItems(view: BoqView, keep: (item: ItemRow) => boolean): Set<number> {
  const byId = new Map(view.items.map((i) => [i.id, i]));
  const out = new Set<number>();
  for (const i of view.items) {
    if (!keep(i)) continue;
    let cur: ItemRow | undefined = i;
    let steps = 0;
    while (cur && !out.has(cur.id) && steps++ < 64) {
      out.add(cur.id);
      const parent: ItemRow | undefined = cur.parentId === null ? undefined : byId.get(cur.parentId);
      cur = parent && parent.billId === cur.billId ? parent : undefined;
    }
  }
  return out;
}

export function buildRows(view: BoqView, opt: RowOptions): GridRow[] {
  const bills = new Map(view.bills.map((b) => [b.id, b]));
  const kept = opt.keep ? keptItems(view, opt.keep) : null;
  const items = kept ? view.items.filter((i) => kept.has(i.id)) : view.items;
  const cmp = opt.sort ? (opt.compare ?? compareBy(opt.sort.key, bills)) : null;
  const order = (list: ItemRow[]) => {
    if (!cmp || !opt.sort) return list;
    const dir = opt.sort.desc ? -1 : 1;
    return [...list].sort((a, b) => dir * cmp(a, b));
  };
  const rows: GridRow[] = [];

  if (opt.group1) {
    const text = opt.groupText ?? ((i: ItemRow, k: string) => cellText(i, k, bills));
    const levels = [opt.group1, opt.group2].filter((k): k is string => !!k);
    const emit = (list: ItemRow[], level: number, path: string) => {
      if (level === levels.length) {
        for (const i of order(list)) rows.push({ kind: "item", key: `i${i.id}`, item: i, depth: 0, hasChildren: false, open: true });
        return;
      }
      const groups = new Map<string, ItemRow[]>();
      for (const i of list) {
        const label = text(i, levels[level]);
        const g = groups.get(label);
        if (g) g.push(i);
        else groups.set(label, [i]);
      }
      const labels = [...groups.keys()].sort(compareText);
      for (const label of labels) {
        const members = groups.get(label)!;
        const key = `g${path}/${label}`;
        const open = !opt.collapsed.has(key);
        const amount = sumMoney(members.filter((m) => !m.isSummary).map((m) => m.amount));
        rows.push({ kind: "group", key, level, label, count: members.length, amount, open });
        if (open) emit(members, level + 1, `${path}/${label}`);
      }
    };
    emit(items, 0, "");
    return rows;
  }

  const byBill = new Map<number, ItemRow[]>();
  for (const i of items) {
    const list = byBill.get(i.billId);
    if (list) list.push(i);
    else byBill.set(i.billId, [i]);
  }
  for (const b of view.bills) {
    const key = `b${b.id}`;
    const open = !opt.collapsed.has(key);
    rows.push({ kind: "bill", key, bill: b, open });
    if (!open) continue;
    const { roots, children } = billTree(byBill.get(b.id) ?? []);
    const seen = new Set<number>();
    const walk = (list: ItemRow[], depth: number) => {
      for (const i of order(list)) {
        if (seen.has(i.id)) continue;
        seen.add(i.id);
        const kids = children.get(i.id);
        const key = `i${i.id}`;
        const isOpen = !opt.collapsed.has(key);
        rows.push({ kind: "item", key, item: i, depth, hasChildren: !!kids, open: isOpen });
        if (kids && isOpen) walk(kids, depth + 1);
      }
    };
    walk(roots, 0);
    // Items caught in a loop of parent links still show, at the top level.
    const loose = unreachable(byBill.get(b.id) ?? [], roots, children);
    if (loose.length) walk(loose, 0);
  }
  return rows;
}

function unreachable(items: ItemRow[], roots: ItemRow[], children: Map<number, ItemRow[]>): ItemRow[] {
  const reach = new Set<number>();
  const stack = [...roots];
  while (stack.length) {
    const i = stack.pop()!;
    if (reach.has(i.id)) continue;
    reach.add(i.id);
    for (const k of children.get(i.id) ?? []) stack.push(k);
  }
  return items.filter((i) => !reach.has(i.id));
}

// The ids of an item's whole sub-tree, itself first.
export function subtreeIds(view: BoqView, id: number): number[] {
  const children = new Map<number, number[]>();
  for (const i of view.items)
    if (i.parentId !== null) {
      const l = children.get(i.parentId);
      if (l) l.push(i.id);
      else children.set(i.parentId, [i.id]);
    }
  const out: number[] = [];
  const seen = new Set<number>();
  const stack = [id];
  while (stack.length) {
    const x = stack.pop()!;
    if (seen.has(x)) continue;
    seen.add(x);
    out.push(x);
    const k = children.get(x);
    if (k) for (let j = k.length - 1; j >= 0; j--) stack.push(k[j]);
  }
  return out;
}

// The ids that the view lists under a duplicated BOQ ID.
export function duplicateIds(view: BoqView): Set<number> {
  const out = new Set<number>();
  for (const ids of Object.values(view.duplicates)) for (const id of ids) out.add(id);
  return out;
}

// What a search box keeps: the text, in any letter case, in one of the item's text columns.
export function searchMatcher(text: string): ((item: ItemRow) => boolean) | null {
  const t = text.trim().toLowerCase();
  if (!t) return null;
  return (i) => [i.ref, i.description, i.unit, i.section, i.remarks, i.activityCode].some((s) => s.toLowerCase().includes(t));
}

export interface PastedRow {
  billNo: string | null;
  ref: string;
  description: string;
  unit: string;
  qty: string;
  rate: string;
  remarks: string;
  isSummary: boolean;
  isSubItem: boolean;
}

// Rows copied from a spreadsheet: one line each, cells split by tabs, in the
// order BOQ ID, description, unit, quantity, rate, remarks. Blank lines are skipped.
export function pastedRows(text: string): PastedRow[] {
  const out: PastedRow[] = [];
  for (const line of text.replace(/\r\n?/g, "\n").split("\n")) {
    if (line.trim() === "") continue;
    const [ref = "", description = "", unit = "", qty = "", rate = "", remarks = ""] = line.split("\t");
    out.push({ billNo: null, ref, description, unit, qty: qty.trim() || "0", rate: rate.trim() || "0", remarks, isSummary: false, isSubItem: false });
  }
  return out;
}
