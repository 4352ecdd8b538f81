// The rows and columns the item grid draws: bill bands, group bands and
// items, each found again by its key through an index made at the first
// question; an item's text in a column; and what a column is and how its
// cells are edited.
import type { BillRow, ItemRow } from "../../generated/bindings";

export type GridRow =
  | { kind: "bill"; key: string; bill: BillRow; open: boolean }
  | { kind: "group"; key: string; level: number; label: string; count: number; amount: string; open: boolean }
  | { kind: "item"; key: string; item: ItemRow; depth: number; hasChildren: boolean; open: boolean };

export type Editor = "text" | "number" | "select" | "none";

export interface ColumnDef {
  id: string;
  label: string;
  numeric: boolean;
  editor: Editor;
  // Choices of a select editor as [value sent, text shown]; the empty choice comes first.
  options?: [string, string][];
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

// Positions by whole-number id: an array over the ids when they are dense
// enough (as row ids are), else a map; either way no hashing per entry.
export class IdPositions {
  private dense: Int32Array | null = null;
  private sparse: Map<number, number> | null = null;
  constructor(count: number, idAt: (k: number) => number | null) {
    let max = -1;
    let whole = true;
    for (let k = 0; k < count; k++) {
      const id = idAt(k);
      if (id === null) continue;
      if (!Number.isInteger(id) || id < 0) whole = false;
      else if (id > max) max = id;
    }
    if (whole && max < 4 * count + 1024) {
      const dense = new Int32Array(max + 1).fill(-1);
      for (let k = 0; k < count; k++) {
        const id = idAt(k);
        if (id !== null) dense[id] = k;
      }
      this.dense = dense;
    } else {
      const sparse = new Map<number, number>();
      for (let k = 0; k < count; k++) {
        const id = idAt(k);
        if (id !== null) sparse.set(id, k);
      }
      this.sparse = sparse;
    }
  }
  get(id: number): number | undefined {
    if (this.sparse) return this.sparse.get(id);
    const p = id >= 0 && id < this.dense!.length ? this.dense![id] : -1;
    return p < 0 ? undefined : p;
  }
  has(id: number): boolean {
    return this.get(id) !== undefined;
  }
  // An empty index for the same ids, filled by set().
  blank(): IdPositions {
    const out = Object.create(IdPositions.prototype) as IdPositions;
    out.dense = this.dense ? new Int32Array(this.dense.length).fill(-1) : null;
    out.sparse = this.sparse ? new Map() : null;
    return out;
  }
  set(id: number, k: number): void {
    if (this.sparse) this.sparse.set(id, k);
    else this.dense![id] = k;
  }
}

// The position of each row by its key, kept beside the rows and handed on to
// rows patched in place. Item rows, nearly all of them, are found by item id;
// the index is made at the first question, not with the rows.
export class RowPositions {
  constructor(
    private readonly rows: readonly GridRow[],
    private made: { items: IdPositions; bands: Map<string, number> } | null = null,
  ) {}
  private index() {
    if (this.made) return this.made;
    const rows = this.rows;
    const items = new IdPositions(rows.length, (k) => {
      const r = rows[k];
      return r.kind === "item" ? r.item.id : null;
    });
    const bands = new Map<string, number>();
    for (let k = 0; k < rows.length; k++) if (rows[k].kind !== "item") bands.set(rows[k].key, k);
    return (this.made = { items, bands });
  }
  get(key: string): number | undefined {
    if (key.charCodeAt(0) !== 105 /* i */) return this.index().bands.get(key);
    const id = Number(key.slice(1));
    return key === `i${id}` ? this.index().items.get(id) : undefined;
  }
  // The position of an item's row.
  itemAt(id: number): number | undefined {
    return this.index().items.get(id);
  }
}
const rowPositionsOf = new WeakMap<readonly GridRow[], RowPositions>();
// Rows that were indexed while they were made keep that index.
export function keepRowPositions(rows: readonly GridRow[], at: RowPositions): void {
  rowPositionsOf.set(rows, at);
}
export function rowPositions(rows: readonly GridRow[]): RowPositions {
  let at = rowPositionsOf.get(rows);
  if (!at) {
    at = new RowPositions(rows);
    rowPositionsOf.set(rows, at);
  }
  return at;
}
