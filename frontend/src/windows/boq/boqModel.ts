// The BoQ grid's data work, kept apart from React so it can be tested on its
// own: merging a patch into the held view, ordering items by a column's text,
// and turning the view into the flat list of rows the virtual grid draws
// (bills or groups, each with its item tree).
import type { BillRow, BoqPatch, BoqView, ItemLinks, ItemRow } from "../../generated/bindings";
import { compareDecimal, differenceMoney, sumMoney } from "../../lib/decimalText";
import { cellText, IdPositions, keepRowPositions, RowPositions, rowPositions, type GridRow } from "../../lib/grid/gridModel";

type ItemGridRow = Extract<GridRow, { kind: "item" }>;
// An item's row. Its kind and key live on the class, not on each row: a
// view of 100,000 items makes as many rows, and their keys are only read
// for the few rows drawn (or folded).
class ItemLine {
  declare readonly kind: "item";
  constructor(
    readonly item: ItemRow,
    readonly depth: number,
    readonly hasChildren: boolean,
    readonly open: boolean,
  ) {}
  get key(): string {
    return `i${this.item.id}`;
  }
}
Object.defineProperty(ItemLine.prototype, "kind", { value: "item" });
// Per items array, the item row last drawn at each position.
const rowsMadeOf = new WeakMap<readonly ItemRow[], (ItemGridRow | undefined)[]>();
// The search texts of an items array by position, each made when first asked
// for: a search reads them in a plain loop rather than one lookup per item.
const searchTextsAt = new WeakMap<readonly ItemRow[], (string | undefined)[]>();

// Items that stay where they were keep their drawn rows; a row whose item
// changed is not reused, as it no longer holds that position's item.
function handOnRows(from: readonly ItemRow[], to: readonly ItemRow[]) {
  const made = rowsMadeOf.get(from);
  if (made) rowsMadeOf.set(to, made);
  // So do their search texts; a changed item's is made again when asked for.
  const texts = searchTextsAt.get(from);
  if (texts) {
    const kept = texts.slice();
    for (let p = 0; p < to.length; p++) if (to[p] !== from[p]) kept[p] = undefined;
    searchTextsAt.set(to, kept);
  }
}

// Indexes of an items array, kept beside it and handed on to the array a patch
// makes when the patch leaves every item where it was: the grid's patch path
// then costs what the patch carries, not what the view holds.
const positionsOf = new WeakMap<readonly ItemRow[], IdPositions>();
export function itemPositions(items: readonly ItemRow[]): IdPositions {
  let at = positionsOf.get(items);
  if (!at) {
    at = new IdPositions(items.length, (k) => items[k].id);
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
// Only the last step is kept, and only until the rows are made from it: a
// step holds the view before it and every item it replaced, which a large
// change (replace all) would otherwise keep alive through the next answer.
function recordStep(view: BoqView, step: PatchStep) {
  stepOf.delete(step.from);
  stepOf.set(view, step);
}
export function forgetPatchStep(view: BoqView): void {
  stepOf.delete(view);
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
    handOnRows(view.items, items);
    const tree = treesOf.get(view.items);
    if (tree && changed.every((c) => samePlace(c.before, c.after))) treesOf.set(items, tree);
    const next: BoqView = { ...view, ...rest, items };
    recordStep(next, { from: view, changed });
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

function sameRecord(a: Record<string, unknown>, b: Record<string, unknown>): boolean {
  if (a === b) return true;
  let n = 0;
  for (const k in a) {
    if (a[k] !== b[k]) return false;
    n++;
  }
  for (const _ in b) if (--n < 0) return false;
  return true;
}

// Field by field, each named, which keeps the reads fast over a whole view.
type Compared =
  | "id"
  | "billId"
  | "parentId"
  | "section"
  | "ref"
  | "description"
  | "unit"
  | "qty"
  | "rate"
  | "amount"
  | "budget"
  | "basis"
  | "feePct"
  | "variationId"
  | "resourceId"
  | "activityCode"
  | "remarks"
  | "sort"
  | "isSummary"
  | "codes"
  | "udf";
// Does not compile once an item has a field sameItem leaves out.
const EVERY_FIELD_COMPARED: [Exclude<keyof ItemRow, Compared>] extends [never] ? true : never = true;
function sameItem(a: ItemRow, b: ItemRow): boolean {
  return (
    EVERY_FIELD_COMPARED &&
    a.id === b.id &&
    a.billId === b.billId &&
    a.parentId === b.parentId &&
    a.section === b.section &&
    a.ref === b.ref &&
    a.description === b.description &&
    a.unit === b.unit &&
    a.qty === b.qty &&
    a.rate === b.rate &&
    a.amount === b.amount &&
    a.budget === b.budget &&
    a.basis === b.basis &&
    a.feePct === b.feePct &&
    a.variationId === b.variationId &&
    a.resourceId === b.resourceId &&
    a.activityCode === b.activityCode &&
    a.remarks === b.remarks &&
    a.sort === b.sort &&
    a.isSummary === b.isSummary &&
    sameRecord(a.codes, b.codes) &&
    sameRecord(a.udf, b.udf)
  );
}

// A whole view answered for a change, taken against the view held: items and
// bills alike in every field keep the held objects, so what was made from
// them (their rows, shown cells, search texts) still serves. When every item
// stands where it stood, in the same place in the tree, the view is recorded
// as a patch step and the grid patches the rows of the changed items only.
export function adoptView(held: BoqView | null, fresh: BoqView): BoqView {
  if (!held) return fresh;
  const at = itemPositions(held.items);
  const n = fresh.items.length;
  let items: ItemRow[] = new Array<ItemRow>(n);
  const changed: PatchStep["changed"] = [];
  let inPlace = n === held.items.length;
  for (let k = 0; k < n; k++) {
    const f = fresh.items[k];
    const p = at.get(f.id);
    const old = p === undefined ? undefined : held.items[p];
    if (old && sameItem(old, f)) items[k] = old;
    else {
      items[k] = f;
      if (old) changed.push({ before: old, after: f });
    }
    if (inPlace && (p !== k || !samePlace(old!, f))) inPlace = false;
  }
  const heldBills = new Map(held.bills.map((b) => [b.id, b]));
  const bills = fresh.bills.map((b) => {
    const old = heldBills.get(b.id);
    return old && sameBill(old, b) ? old : b;
  });
  if (!inPlace) return { ...fresh, bills, items };
  if (changed.length === 0) items = held.items as ItemRow[];
  else {
    positionsOf.set(items, at);
    handOnRows(held.items, items);
    const tree = treesOf.get(held.items);
    if (tree) treesOf.set(items, tree);
  }
  const next: BoqView = { ...fresh, bills, items };
  recordStep(next, { from: held, changed });
  return next;
}

// Letter case and accents do not count; runs of digits order by their value.
const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: "base" });
export function compareText(a: string, b: string): number {
  return collator.compare(a, b);
}

export const DECIMAL_COLUMNS = new Set(["qty", "rate", "amount", "budget"]);

export interface RowOptions {
  collapsed: Set<string>;
  group1: string | null;
  group2: string | null;
  sort: { key: string; desc: boolean } | null;
  // Whether an item passes the active filters; passing items keep their summaries in view.
  keep: ((item: ItemRow) => boolean) | null;
  // The search box's text: items pass when one of their text columns holds it
  // (searchMatcher), as well as `keep`. Searched by position over the view.
  search?: string;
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
// are kept apart, to be shown at the top level. Siblings are chained by
// position in typed arrays, so a tree of 100,000 items costs no object per item.
interface ItemTree {
  // Per position: the first child, the next sibling (-1 for none).
  firstChild: Int32Array;
  next: Int32Array;
  // Per bill: the first top-level item's position and those in loops, in view order.
  roots: Map<number, number>;
  loose: Map<number, number[]>;
}
const treesOf = new WeakMap<readonly ItemRow[], ItemTree>();
// How far up the path above an item its parent is looked for.
const PATH_LEVELS = 64;
function treeOf(items: readonly ItemRow[]): ItemTree {
  const known = treesOf.get(items);
  if (known) return known;
  const n = items.length;
  // The view lists each bill's items parent first, sub-items after it, so an
  // item's parent is nearly always on the path down to the item above it:
  // the positions and ids of that path. An index of every id is made only
  // for an item whose parent is not on it, or not among its last levels (a
  // view of deep chains of parents must not cost a walk up each chain).
  const path: number[] = [];
  const pathIds: number[] = [];
  let at: IdPositions | undefined;
  const firstChild = new Int32Array(n).fill(-1);
  const next = new Int32Array(n).fill(-1);
  // The last child of each position, and the last root of each bill, while chaining.
  const lastChild = new Int32Array(n).fill(-1);
  const roots = new Map<number, number>();
  const lastRoot = new Map<number, number>();
  // Whether every parent stands before its children, as the view lists them:
  // parent links then always lead up to a top-level item, so none is in a loop.
  let ordered = true;
  for (let p = 0; p < n; p++) {
    const i = items[p];
    const parent = i.parentId;
    let q: number | undefined;
    if (parent !== null && parent !== i.id) {
      let d = pathIds.length - 1;
      const stop = Math.max(-1, d - PATH_LEVELS);
      while (d > stop && pathIds[d] !== parent) d--;
      if (d > stop) q = path[d];
      else {
        d = -1;
        at ??= itemPositions(items);
        q = at.get(parent);
      }
      path.length = pathIds.length = d + 1;
      if (d < 0 && q !== undefined) {
        path.push(q);
        pathIds.push(parent);
      }
    } else path.length = pathIds.length = 0;
    path.push(p);
    pathIds.push(i.id);
    if (q !== undefined && items[q].billId === i.billId) {
      if (q > p) ordered = false;
      if (lastChild[q] < 0) firstChild[q] = p;
      else next[lastChild[q]] = p;
      lastChild[q] = p;
    } else {
      const last = lastRoot.get(i.billId);
      if (last === undefined) roots.set(i.billId, p);
      else next[last] = p;
      lastRoot.set(i.billId, p);
    }
  }
  const loose = new Map<number, number[]>();
  const tree = { firstChild, next, roots, loose };
  treesOf.set(items, tree);
  if (ordered) return tree;
  // Whatever the roots do not reach hangs off a loop of parent links.
  const reached = new Uint8Array(n);
  let count = 0;
  const stack: number[] = [];
  for (const first of roots.values()) {
    for (let p = first; p >= 0; p = next[p]) stack.push(p);
    while (stack.length) {
      const p = stack.pop()!;
      reached[p] = 1;
      count++;
      for (let k = firstChild[p]; k >= 0; k = next[k]) stack.push(k);
    }
  }
  if (count < n)
    for (let p = 0; p < n; p++) {
      if (reached[p]) continue;
      const list = loose.get(items[p].billId);
      if (list) list.push(p);
      else loose.set(items[p].billId, [p]);
    }
  return tree;
}

// The item's parent in the tree the grid draws: null when its parent link
// names no live item of the same bill, since such an item stands at the top level.
export function treeParentId(view: BoqView, item: ItemRow): number | null {
  if (item.parentId === null || item.parentId === item.id) return null;
  const p = itemPositions(view.items).get(item.parentId);
  const parent = p === undefined ? undefined : view.items[p];
  return parent && parent.billId === item.billId ? parent.id : null;
}

// The item Indent puts `item` under, as the back end picks it: the one just
// above it among the items of its bill with the same parent.
export function indentParent(items: readonly ItemRow[], item: ItemRow): ItemRow | null {
  let above: ItemRow | null = null;
  for (const i of items)
    if (i.billId === item.billId && i.parentId === item.parentId && i.id !== item.id && i.sort < item.sort)
      if (!above || i.sort > above.sort || (i.sort === above.sort && i.id > above.id)) above = i;
  return above;
}

// Every item that passes `keep`, with the chain of its parents.
export function keptItems(view: BoqView, keep: (item: ItemRow) => boolean): Set<number> {
  const kept = keptPositions(view.items, keep, null);
  const out = new Set<number>();
  for (let p = 0; p < kept.length; p++) if (kept[p]) out.add(view.items[p].id);
  return out;
}

// Per position, whether the item passes `keep` or is a parent of one that
// does; only the positions in `among` (ascending) are tried when given.
function keptPositions(items: readonly ItemRow[], keep: ((item: ItemRow) => boolean) | null, among: Int32Array | null): Uint8Array {
  const at = itemPositions(items);
  const out = new Uint8Array(items.length);
  const n = among ? among.length : items.length;
  for (let k = 0; k < n; k++) {
    const p = among ? among[k] : k;
    if (out[p] || (keep && !keep(items[p]))) continue;
    // A loop of parent links ends where it meets an item already kept.
    let cur: number | undefined = p;
    while (cur !== undefined && !out[cur]) {
      out[cur] = 1;
      const i: ItemRow = items[cur];
      const q: number | undefined = i.parentId === null ? undefined : at.get(i.parentId);
      cur = q !== undefined && items[q].billId === i.billId ? q : undefined;
    }
  }
  return out;
}

export function buildRows(view: BoqView, opt: RowOptions): GridRow[] {
  const bills = new Map(view.bills.map((b) => [b.id, b]));
  const needle = searchNeedle(opt.search);
  const kept = opt.keep || needle ? keptPositions(view.items, opt.keep, needle ? searchHits(view.items, needle) : null) : null;
  const cmp = opt.sort ? (opt.compare ?? compareBy(opt.sort.key, bills)) : null;
  const order = (list: ItemRow[]) => {
    if (!cmp || !opt.sort) return list;
    const dir = opt.sort.desc ? -1 : 1;
    return [...list].sort((a, b) => dir * cmp(a, b));
  };
  const rows: GridRow[] = [];
  const folded = (key: string) => opt.collapsed.size > 0 && opt.collapsed.has(key);

  if (opt.group1) {
    const items = kept ? view.items.filter((_, p) => kept[p]) : view.items;
    const text = opt.groupText ?? ((i: ItemRow, k: string) => cellText(i, k, bills));
    const levels = [opt.group1, opt.group2].filter((k): k is string => !!k);
    const emit = (list: ItemRow[], level: number, path: string) => {
      if (level === levels.length) {
        for (const i of order(list)) rows.push(new ItemLine(i, 0, false, true));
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
        const open = !folded(key);
        const amount = sumMoney(members.filter((m) => !m.isSummary).map((m) => m.amount));
        rows.push({ kind: "group", key, level, label, count: members.length, amount, open });
        if (open) emit(members, level + 1, `${path}/${label}`);
      }
    };
    emit(items as ItemRow[], 0, "");
    return rows;
  }

  // The tree is drawn once per layout of the items; a filter only chooses
  // which of its items are walked.
  const { firstChild, next, roots, loose } = treeOf(view.items);
  const all = view.items;
  // The rows' positions are noted as they are drawn when the items' index is
  // at hand (a view just read is drawn without one: the rows' index is then
  // made when first asked for), and an item's row is the one drawn before
  // when nothing in it changed.
  const itemRows = positionsOf.get(all)?.blank() ?? null;
  const bands = new Map<string, number>();
  let made = rowsMadeOf.get(all);
  if (!made) rowsMadeOf.set(all, (made = new Array<ItemGridRow | undefined>(all.length)));
  // Whether a position has a child the filter keeps.
  const keptChild = (p: number) => {
    for (let k = firstChild[p]; k >= 0; k = next[k]) if (kept![k]) return true;
    return false;
  };
  const push = (p: number, depth: number) => {
    const i = all[p];
    const hasChildren = kept ? keptChild(p) : firstChild[p] >= 0;
    let row = made[p];
    const open = opt.collapsed.size === 0 || !opt.collapsed.has(`i${i.id}`);
    if (!row || row.item !== i || row.depth !== depth || row.hasChildren !== hasChildren || row.open !== open)
      made[p] = row = new ItemLine(i, depth, hasChildren, open);
    itemRows?.set(i.id, rows.length);
    rows.push(row);
    return hasChildren && open;
  };
  // Positions already drawn, kept only while drawing the items of a loop.
  let seen: Uint8Array | null = null;
  const walk = (first: number, depth: number) => {
    if (!cmp && !seen) {
      // The plain walk: each position is reached once, down the sibling chain.
      for (let p = first; p >= 0; p = next[p]) if ((!kept || kept[p]) && push(p, depth)) walk(firstChild[p], depth + 1);
      return;
    }
    const shown: number[] = [];
    for (let p = first; p >= 0; p = next[p]) if (!kept || kept[p]) shown.push(p);
    walkList(shown, depth);
  };
  const walkList = (shown: number[], depth: number) => {
    const dir = opt.sort?.desc ? -1 : 1;
    if (cmp) shown.sort((a, b) => dir * cmp(all[a], all[b]) || a - b);
    for (const p of shown) {
      if (seen) {
        if (seen[p]) continue;
        seen[p] = 1;
      }
      if (push(p, depth)) walk(firstChild[p], depth + 1);
    }
  };
  for (const b of view.bills) {
    const key = `b${b.id}`;
    const open = !folded(key);
    bands.set(key, rows.length);
    rows.push({ kind: "bill", key, bill: b, open });
    if (!open) continue;
    const first = roots.get(b.id);
    if (first !== undefined) walk(first, 0);
    // Items caught in a loop of parent links still show, at the top level.
    const stray = loose.get(b.id);
    if (stray) {
      seen = new Uint8Array(all.length);
      walkList(
        stray.filter((p) => !kept || kept[p]),
        0,
      );
      seen = null;
    }
  }
  keepRowPositions(rows, new RowPositions(rows, itemRows && { items: itemRows, bands }));
  return rows;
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
  const found = searchMatcher(opt.search ?? "");
  for (const { before, after } of step.changed) {
    if (!samePlace(before, after)) return null;
    if (opt.keep && opt.keep(before) !== opt.keep(after)) return null;
    if (found && found(before) !== found(after)) return null;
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
    const i = at.itemAt(after.id);
    const r = i === undefined ? undefined : out[i];
    if (r?.kind === "item") out[i!] = new ItemLine(after, r.depth, r.hasChildren, r.open);
    if (!levels.length || after.isSummary || before.amount === after.amount) continue;
    // The groups over the item carry its amount in their totals.
    let path = "";
    for (const k of levels) {
      path += `/${text(after, k)}`;
      replace(`g${path}`, (r) => (r.kind === "group" ? { ...r, amount: differenceMoney(sumMoney([r.amount, after.amount]), before.amount) } : r));
    }
  }
  for (const b of view.bills) replace(`b${b.id}`, (r) => (r.kind === "bill" && !sameBill(r.bill, b) ? { ...r, bill: b } : r));
  keepRowPositions(out, at);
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

// Whether one of the items has sub-items of its own, which a deletion takes
// with it: one pass over the view, whatever the number of items chosen.
export function hasSubItems(view: BoqView, ids: readonly number[]): boolean {
  const chosen = new Set(ids);
  return view.items.some((i) => i.parentId !== null && i.parentId !== i.id && chosen.has(i.parentId));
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

function searchTextsOf(items: readonly ItemRow[]): (string | undefined)[] {
  let texts = searchTextsAt.get(items);
  if (!texts) searchTextsAt.set(items, (texts = new Array<string | undefined>(items.length).fill(undefined)));
  return texts;
}

function searchNeedle(text: string | undefined): string {
  return text ? text.trim().toLowerCase() : "";
}

function holds(needle: string): (text: string) => boolean {
  // Pasted words may hold a line break; they are then tried column by column.
  if (needle.includes("\n")) return (t) => t.split("\n").some((s) => s.includes(needle));
  return (t) => t.includes(needle);
}

// The last search over an items array: typing on only narrows it, since an
// item that holds the longer words holds any part of them.
const lastSearchOf = new WeakMap<readonly ItemRow[], { needle: string; hits: Int32Array }>();

// The positions, ascending, of the items whose search text holds `needle`
// (lower-cased, not empty).
function searchHits(items: readonly ItemRow[], needle: string): Int32Array {
  const last = lastSearchOf.get(items);
  if (last && last.needle === needle) return last.hits;
  const texts = searchTextsOf(items);
  const test = holds(needle);
  const narrow = last && needle.includes(last.needle) ? last.hits : null;
  const n = narrow ? narrow.length : items.length;
  const out = new Int32Array(n);
  let found = 0;
  for (let k = 0; k < n; k++) {
    const p = narrow ? narrow[k] : k;
    let t = texts[p];
    if (t === undefined) texts[p] = t = searchText(items[p]);
    if (test(t)) out[found++] = p;
  }
  const hits = out.slice(0, found);
  lastSearchOf.set(items, { needle, hits });
  return hits;
}

// Makes, a slice at a time while the page has nothing else to do, what the
// first search, the first click and the first edit would otherwise make on
// the spot: the items' and the rows' positions and each item's search text.
// Answers a function that stops it.
export function prepareIndexes(items: readonly ItemRow[], rows: readonly GridRow[]): () => void {
  let next = 0;
  let handle = 0;
  const idle = typeof requestIdleCallback === "function";
  // The two indexes first, each in a slice of its own: a view of 100,000
  // items takes a good part of a frame for each.
  const indexes = [() => itemPositions(items), () => rowPositions(rows).itemAt(0)];
  const work = (deadline?: IdleDeadline) => {
    const index = indexes.shift();
    if (index) {
      index();
      schedule();
      return;
    }
    // Asked for here, not when the rows arrive: nothing of it is needed to draw them.
    const texts = searchTextsOf(items);
    const until = performance.now() + 8;
    do {
      const end = Math.min(items.length, next + 2000);
      for (; next < end; next++) texts[next] ??= searchText(items[next]);
    } while (next < items.length && (deadline ? deadline.timeRemaining() > 1 : performance.now() < until));
    if (next < items.length) schedule();
  };
  const schedule = () => {
    handle = idle ? requestIdleCallback(work, { timeout: 1000 }) : window.setTimeout(work, 16);
  };
  schedule();
  return () => (idle ? cancelIdleCallback(handle) : clearTimeout(handle));
}

export function searchMatcher(text: string): ((item: ItemRow) => boolean) | null {
  const t = searchNeedle(text);
  if (!t) return null;
  const test = holds(t);
  return (i) => test(searchText(i));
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

// The records that link to items about to be deleted, as the question names
// them ("2 expenses and 1 inspection request refer to it"); null when none
// does. `them` when more than one item goes.
export function itemLinksText(links: ItemLinks, them: boolean): string | null {
  const parts = (
    [
      [links.expenses, "expense", "expenses"],
      [links.inspectionRequests, "inspection request", "inspection requests"],
      [links.measurementSheets, "measurement sheet", "measurement sheets"],
      [links.positions, "manpower position", "manpower positions"],
      [links.milestones, "milestone", "milestones"],
      [links.engineeringStages, "engineering stage", "engineering stages"],
      [links.subcontractLines, "subcontract line", "subcontract lines"],
      [links.rateAnalyses, "rate analysis", "rate analyses"],
      [links.quotationLines, "quotation line", "quotation lines"],
      [links.sumInstructions, "sum instruction", "sum instructions"],
      [links.variationLines, "variation line", "variation lines"],
      [links.variationItems, "approved variation line", "approved variation lines"],
      [links.timeDistribution, "time distribution", "time distributions"],
    ] as const
  )
    .filter(([n]) => n > 0)
    .map(([n, one, many]) => `${n} ${n === 1 ? one : many}`);
  if (parts.length === 0) return null;
  const listed = parts.length === 1 ? parts[0] : `${parts.slice(0, -1).join(", ")} and ${parts[parts.length - 1]}`;
  const one = parts.length === 1 && listed.startsWith("1 ");
  return `${listed} ${one ? "refers" : "refer"} to ${them ? "them" : "it"}, and will show ${them ? "them" : "it"} as deleted.`;
}
