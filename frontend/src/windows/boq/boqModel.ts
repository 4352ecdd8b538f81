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

// Indexes of an items array, kept beside it and handed on to the array a patch
// makes when the patch leaves every item where it was: the grid's patch path
// then costs what the patch carries, not what the view holds.
const positionsOf = new WeakMap<readonly ItemRow[], Map<number, number>>();
export function itemPositions(items: readonly ItemRow[]): Map<number, number> {
  let at = positionsOf.get(items);
  if (!at) {
    at = new Map();
    for (let i = 0; i < items.length; i++) at.set(items[i].id, i);
    positionsOf.set(items, at);
  }
  return at;
}

// What merging a patch changed: the view it was merged into and each item it
// replaced, before and after.
export interface PatchStep {
  from: BoqView;
  changed: { before: ItemRow; after: ItemRow }[];
}
const stepOf = new WeakMap<BoqView, PatchStep>();
export function patchStepOf(view: BoqView): PatchStep | undefined {
  return stepOf.get(view);
}

// Whether a change leaves the item where the tree draws it.
function samePlace(a: ItemRow, b: ItemRow): boolean {
  return a.parentId === b.parentId && a.billId === b.billId && a.isSummary === b.isSummary;
}

// The patch replaces the items it carries in place, drops the removed ones
// and brings the project-wide parts; items the view does not hold are ignored.
export function mergePatch(view: BoqView, patch: BoqPatch): BoqView {
  const rest = {
    version: patch.version,
    bills: patch.bills,
    totals: patch.totals,
    duplicates: patch.duplicates,
    canUndo: patch.canUndo,
    canRedo: patch.canRedo,
  };
  if (patch.removed.length === 0) {
    // Nothing leaves: each carried item takes its old one's place.
    const at = itemPositions(view.items);
    const items = view.items.slice();
    const changed: PatchStep["changed"] = [];
    for (const fresh of patch.items) {
      const i = at.get(fresh.id);
      if (i === undefined) continue;
      changed.push({ before: items[i], after: fresh });
      items[i] = fresh;
    }
    positionsOf.set(items, at);
    const tree = treesOf.get(view.items);
    if (tree && changed.every((c) => samePlace(c.before, c.after))) treesOf.set(items, tree);
    const next: BoqView = { ...view, ...rest, items };
    stepOf.set(next, { from: view, changed });
    return next;
  }
  const fresh = new Map(patch.items.map((i) => [i.id, i]));
  const removed = new Set(patch.removed);
  const items: ItemRow[] = [];
  for (const i of view.items) {
    if (removed.has(i.id)) continue;
    items.push(fresh.get(i.id) ?? i);
  }
  return { ...view, ...rest, items };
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

// The items of each bill as a tree drawn from the flat view order, by
// position in the view's items: a parent that is not a live item of the same
// bill makes its item a top-level one. Items caught in a loop of parent links
// are kept apart, to be shown at the top level.
interface BillTree {
  roots: number[];
  children: Map<number, number[]>;
  loose: number[];
}
const treesOf = new WeakMap<readonly ItemRow[], Map<number, BillTree>>();
function treeOf(items: readonly ItemRow[]): Map<number, BillTree> {
  let trees = treesOf.get(items);
  if (trees) return trees;
  const made = new Map<number, BillTree>();
  const at = itemPositions(items);
  for (let p = 0; p < items.length; p++) {
    const i = items[p];
    let t = made.get(i.billId);
    if (!t) made.set(i.billId, (t = { roots: [], children: new Map(), loose: [] }));
    const parent = i.parentId === null || i.parentId === i.id ? undefined : at.get(i.parentId);
    if (parent !== undefined && items[parent].billId === i.billId) {
      const list = t.children.get(items[parent].id);
      if (list) list.push(p);
      else t.children.set(items[parent].id, [p]);
    } else t.roots.push(p);
  }
  for (const t of made.values()) {
    const reach = new Set<number>();
    const stack = [...t.roots];
    while (stack.length) {
      const p = stack.pop()!;
      const id = items[p].id;
      if (reach.has(id)) continue;
      reach.add(id);
      for (const k of t.children.get(id) ?? []) stack.push(k);
    }
    for (const list of t.children.values()) for (const p of list) if (!reach.has(items[p].id)) t.loose.push(p);
    t.loose.sort((a, b) => a - b);
  }
  trees = made;
  treesOf.set(items, trees);
  return trees;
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
  const at = itemPositions(view.items);
  const out = new Set<number>();
  for (const i of view.items) {
    if (!keep(i)) continue;
    // A loop of parent links ends where it meets an item already kept.
    let cur: ItemRow | undefined = i;
    while (cur && !out.has(cur.id)) {
      out.add(cur.id);
      const p: number | undefined = cur.parentId === null ? undefined : at.get(cur.parentId);
      const parent: ItemRow | undefined = p === undefined ? undefined : view.items[p];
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

  // The tree is drawn once per layout of the items; a filter only chooses
  // which of its items are walked.
  const trees = treeOf(view.items);
  const all = view.items;
  const shows = kept ? (p: number) => kept.has(all[p].id) : () => true;
  for (const b of view.bills) {
    const key = `b${b.id}`;
    const open = !opt.collapsed.has(key);
    rows.push({ kind: "bill", key, bill: b, open });
    if (!open) continue;
    const tree = trees.get(b.id);
    if (!tree) continue;
    const seen = new Set<number>();
    const walk = (list: number[], depth: number) => {
      const shown: ItemRow[] = [];
      for (const p of list) if (shows(p)) shown.push(all[p]);
      for (const i of order(shown)) {
        if (seen.has(i.id)) continue;
        seen.add(i.id);
        const kids = tree.children.get(i.id);
        const shownKids = kids && kept ? kids.filter(shows) : kids;
        const key = `i${i.id}`;
        const isOpen = !opt.collapsed.has(key);
        const hasChildren = !!shownKids && shownKids.length > 0;
        rows.push({ kind: "item", key, item: i, depth, hasChildren, open: isOpen });
        if (hasChildren && isOpen) walk(shownKids!, depth + 1);
      }
    };
    walk(tree.roots, 0);
    // Items caught in a loop of parent links still show, at the top level.
    if (tree.loose.length) walk(tree.loose, 0);
  }
  return rows;
}

// The position of each row by its key, kept beside the rows and handed on to
// rows patched in place.
const rowPositionsOf = new WeakMap<readonly GridRow[], Map<string, number>>();
export function rowPositions(rows: readonly GridRow[]): Map<string, number> {
  let at = rowPositionsOf.get(rows);
  if (!at) {
    at = new Map();
    for (let i = 0; i < rows.length; i++) at.set(rows[i].key, i);
    rowPositionsOf.set(rows, at);
  }
  return at;
}

function sameBill(a: BillRow, b: BillRow): boolean {
  return (
    a.id === b.id &&
    a.no === b.no &&
    a.name === b.name &&
    a.amount === b.amount &&
    a.items === b.items &&
    a.kind === b.kind &&
    a.pay === b.pay &&
    a.sort === b.sort &&
    a.methodOfMeasurement === b.methodOfMeasurement &&
    a.notes === b.notes &&
    JSON.stringify(a.rule) === JSON.stringify(b.rule)
  );
}

// The rows of `view` made from the rows of the view a patch was merged into,
// touching only the rows the patch changed, their groups' totals and the
// bills' bands; null when the patch moves an item in or out of the rows
// (its place in the tree, the filters, the order or the groups), so the rows
// must be built again. `opt` is the one the old rows were built with.
export function patchRows(rows: readonly GridRow[], step: PatchStep, view: BoqView, opt: RowOptions): GridRow[] | null {
  const oldBills = step.from.bills;
  if (oldBills.length !== view.bills.length || oldBills.some((b, i) => b.id !== view.bills[i].id)) return null;
  const bills = new Map(view.bills.map((b) => [b.id, b]));
  const cmp = opt.sort ? (opt.compare ?? compareBy(opt.sort.key, bills)) : null;
  const levels = [opt.group1, opt.group2].filter((k): k is string => !!k);
  const text = opt.groupText ?? ((i: ItemRow, k: string) => cellText(i, k, bills));
  for (const { before, after } of step.changed) {
    if (!samePlace(before, after)) return null;
    if (opt.keep && opt.keep(before) !== opt.keep(after)) return null;
    if (cmp && cmp(before, after) !== 0) return null;
    if (levels.some((k) => text(before, k) !== text(after, k))) return null;
  }
  const at = rowPositions(rows);
  const out = rows.slice();
  const replace = (key: string, make: (r: GridRow) => GridRow) => {
    const i = at.get(key);
    if (i !== undefined) out[i] = make(out[i]);
  };
  for (const { before, after } of step.changed) {
    replace(`i${after.id}`, (r) => (r.kind === "item" ? { ...r, item: after } : r));
    if (!levels.length || after.isSummary || before.amount === after.amount) continue;
    // The groups over the item carry its amount in their totals.
    let path = "";
    for (const k of levels) {
      path += `/${text(after, k)}`;
      replace(`g${path}`, (r) => (r.kind === "group" ? { ...r, amount: differenceMoney(sumMoney([r.amount, after.amount]), before.amount) } : r));
    }
  }
  for (const b of view.bills) replace(`b${b.id}`, (r) => (r.kind === "bill" && !sameBill(r.bill, b) ? { ...r, bill: b } : r));
  rowPositionsOf.set(out, at);
  return out;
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
// Each item's searched columns, lower-cased once and kept with the item: a
// line break cannot be typed in the search box, so a match never spans two.
const searchTexts = new WeakMap<ItemRow, string>();
export function searchText(i: ItemRow): string {
  let t = searchTexts.get(i);
  if (t === undefined) {
    t = `${i.ref}\n${i.description}\n${i.unit}\n${i.section}\n${i.remarks}\n${i.activityCode}`.toLowerCase();
    searchTexts.set(i, t);
  }
  return t;
}

export function searchMatcher(text: string): ((item: ItemRow) => boolean) | null {
  const t = text.trim().toLowerCase();
  if (!t) return null;
  // Pasted words may hold a line break; they are then tried column by column.
  if (t.includes("\n"))
    return (i) =>
      searchText(i)
        .split("\n")
        .some((s) => s.includes(t));
  return (i) => searchText(i).includes(t);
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
