// The rows of the application's item grid: bill bands, then the bill's items
// indented under their parents. An item's row holds the item as the back end
// sent it and makes the grid's record of it only when the row is drawn, so
// opening an application of tens of thousands of items makes no more than a
// screenful of records. An edit's answer is merged into the application, and
// the rows are then patched where the answer changed them, not made again.
import type { BillRow, ItemRow, PeriodBill, PeriodDetail, PeriodItem, PeriodPatch, Which } from "../../generated/bindings";
import { IdPositions, keepRowPositions, RowPositions, rowPositions, type GridRow } from "../../lib/grid/gridModel";
import { difference } from "./applicationModel";

// An application item in the BoQ grid's row shape; its figures travel in the
// user-field slots the grid shows through `udf:` columns. Made once per item
// the back end sent: a patch replaces only the items it carries, so the
// records of every other item, and the texts the grid formatted from them,
// are taken as they were made.
const rowOfItem = new WeakMap<PeriodItem, ItemRow>();
function itemRowOf(it: PeriodItem): ItemRow {
  let row = rowOfItem.get(it);
  if (!row) {
    row = makeItemRow(it);
    rowOfItem.set(it, row);
  }
  return row;
}
function makeItemRow(it: PeriodItem): ItemRow {
  const figures: Record<string, string> = it.isSummary
    ? {}
    : {
        boqQty: it.boqQty,
        subPrev: it.prevSub,
        sub: it.sub,
        subThis: difference(it.sub, it.prevSub),
        subPct: it.subPct ?? "",
        subValue: it.subValue,
        apprPrev: it.prevAppr,
        appr: it.appr,
        apprThis: difference(it.appr, it.prevAppr),
        apprPct: it.apprPct ?? "",
        apprValue: it.apprValue,
      };
  figures.flag = it.flag ?? "";
  return {
    id: it.itemId,
    billId: it.billId,
    parentId: it.parentId,
    section: "",
    ref: it.ref,
    description: it.description,
    unit: it.unit,
    qty: it.boqQty,
    rate: it.isSummary ? "" : it.rate,
    amount: it.boqAmount,
    budget: null,
    basis: it.basis,
    feePct: null,
    variationId: null,
    resourceId: null,
    activityCode: "",
    remarks: "",
    sort: 0,
    isSummary: it.isSummary,
    codes: {},
    udf: figures,
  };
}

// An item's row. Its kind, key and record live on the class: the record is
// made when the grid first reads it, which it does for the rows it draws.
class ApplicationLine {
  declare readonly kind: "item";
  declare readonly hasChildren: false;
  declare readonly open: true;
  constructor(
    readonly source: PeriodItem,
    readonly depth: number,
  ) {}
  get key(): string {
    return `i${this.source.itemId}`;
  }
  get item(): ItemRow {
    return itemRowOf(this.source);
  }
}
Object.defineProperty(ApplicationLine.prototype, "kind", { value: "item" });
Object.defineProperty(ApplicationLine.prototype, "hasChildren", { value: false });
Object.defineProperty(ApplicationLine.prototype, "open", { value: true });

// A bill as the grid draws it, carrying the bill's applied or certified total;
// the kind plays no part there.
function billRowOf(b: PeriodBill, items: number, side: Which): BillRow {
  return {
    id: b.billId,
    no: b.no,
    name: b.name,
    kind: "measured",
    pay: null,
    methodOfMeasurement: "",
    notes: "",
    sort: 0,
    amount: side === "sub" ? b.applied : b.certified,
    items,
    rule: null,
  };
}

// Each item's position by id, kept beside its items array and handed on to
// the array an edit's answer makes, which keeps every item where it was.
const positionsOf = new WeakMap<readonly PeriodItem[], IdPositions>();
function itemPositions(items: readonly PeriodItem[]): IdPositions {
  let at = positionsOf.get(items);
  if (!at) {
    at = new IdPositions(items.length, (k) => items[k].itemId);
    positionsOf.set(items, at);
  }
  return at;
}

// Bill bands carry the bill's applied or certified total; a closed bill hides
// its items. An item sits under its parent when the parent came before it in
// the same bill. The rows' index by key is made with them. Each item is
// visited a few times in plain loops over typed arrays: this runs as the
// window opens, before the code has warmed up.
export function applicationRows(detail: PeriodDetail, side: Which, closed: ReadonlySet<number>): GridRow[] {
  const items = detail.items;
  const n = items.length;
  const bills = detail.bills.length;
  const billAt = new Map(detail.bills.map((b, w) => [b.billId, w]));
  const at = itemPositions(items);
  // Each item's bill by position (`bills` for none shown), its depth, and
  // how many items each bill holds.
  const which = new Int32Array(n);
  const depth = new Int32Array(n);
  const count = new Int32Array(bills + 1);
  let sorted = true;
  for (let k = 0; k < n; k++) {
    const it = items[k];
    const w = billAt.get(it.billId) ?? bills;
    which[k] = w;
    count[w]++;
    if (k > 0 && w < which[k - 1]) sorted = false;
    const q = it.parentId === null ? undefined : at.get(it.parentId);
    depth[k] = q !== undefined && q < k && which[q] === w ? depth[q] + 1 : 0;
  }
  // The items' positions bill by bill, in their order within each bill.
  const first = new Int32Array(bills + 1);
  for (let w = 1; w <= bills; w++) first[w] = first[w - 1] + count[w - 1];
  let order: Int32Array | null = null;
  if (!sorted) {
    order = new Int32Array(n);
    const next = first.slice();
    for (let k = 0; k < n; k++) order[next[which[k]]++] = k;
  }
  const rows: GridRow[] = [];
  const itemRows = at.blank();
  const bands = new Map<string, number>();
  for (let w = 0; w < bills; w++) {
    const b = detail.bills[w];
    const key = `b${b.billId}`;
    const open = !closed.has(b.billId);
    bands.set(key, rows.length);
    rows.push({ kind: "bill", key, bill: billRowOf(b, count[w], side), open });
    if (!open) continue;
    for (let j = first[w], end = first[w] + count[w]; j < end; j++) {
      const k = order ? order[j] : j;
      itemRows.set(items[k].itemId, rows.length);
      rows.push(new ApplicationLine(items[k], depth[k]));
    }
  }
  keepRowPositions(rows, new RowPositions(rows, { items: itemRows, bands }));
  return rows;
}

// What merging an edit's answer changed: the application it was merged into
// and the items the answer carried. Only the last step is kept, so that the
// applications before it are not held through their steps.
export interface PeriodStep {
  from: PeriodDetail;
  items: PeriodItem[];
}
const stepOf = new WeakMap<PeriodDetail, PeriodStep>();
export function periodStepOf(detail: PeriodDetail): PeriodStep | undefined {
  return stepOf.get(detail);
}

// The answer of an edit applied to the application it was made on: the items
// and bills it carries replace theirs, everything else is kept as it was.
export function mergePeriodPatch(d: PeriodDetail, p: PeriodPatch): PeriodDetail {
  let items = d.items;
  if (p.items.length > 0) {
    const at = itemPositions(d.items);
    items = d.items.slice();
    for (const i of p.items) {
      const k = at.get(i.itemId);
      if (k !== undefined) items[k] = i;
    }
    positionsOf.set(items, at);
  }
  let bills = d.bills;
  if (p.bills.length > 0) {
    const fresh = new Map(p.bills.map((b) => [b.billId, b]));
    bills = d.bills.map((b) => fresh.get(b.billId) ?? b);
  }
  const out: PeriodDetail = {
    ...d,
    version: p.version,
    summary: p.summary,
    items,
    bills,
    applied: p.applied,
    certified: p.certified,
    mos: p.mos,
    mosAppr: p.mosAppr,
    ded: p.ded,
    notes: p.notes,
  };
  stepOf.delete(d);
  stepOf.set(out, { from: d, items: p.items });
  return out;
}

// The rows of `detail` made from `rows`, the rows of the application the step
// was merged into (with the same side and closed bills): only the changed
// items' rows and the changed bills' bands are replaced. Null when an item
// moved (another bill or parent) or the bills changed, so the rows must be
// made again.
export function patchApplicationRows(rows: readonly GridRow[], step: PeriodStep, detail: PeriodDetail, side: Which): GridRow[] | null {
  const before = step.from.bills;
  if (before.length !== detail.bills.length || before.some((b, k) => b.billId !== detail.bills[k].billId)) return null;
  const at = rowPositions(rows);
  const out = rows.slice();
  for (const it of step.items) {
    const k = at.itemAt(it.itemId);
    // An item of a closed bill has no row.
    if (k === undefined) {
      if (at.get(`b${it.billId}`) === undefined) return null;
      continue;
    }
    const old = rows[k];
    if (!(old instanceof ApplicationLine) || old.source.billId !== it.billId || old.source.parentId !== it.parentId) return null;
    out[k] = new ApplicationLine(it, old.depth);
  }
  detail.bills.forEach((b, k) => {
    if (b === before[k]) return;
    const i = at.get(`b${b.billId}`);
    const band = i === undefined ? undefined : out[i];
    if (band?.kind === "bill") out[i!] = { ...band, bill: billRowOf(b, band.bill.items, side) };
  });
  keepRowPositions(out, at);
  return out;
}
