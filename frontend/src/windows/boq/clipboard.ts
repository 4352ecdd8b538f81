// What the BoQ grid's clipboard text does to the items: pasting fills the
// existing rows of the active row's bill column by column from the active
// cell, and lines beyond that bill's last shown item become new rows of the
// same bill under the heading of the row they follow, never cells of the next
// bill; a cut clears the editable cells.
import type { CellEdit, ItemRow } from "../../generated/bindings";
import type { ColumnDef } from "../../lib/grid/gridModel";
import type { PastedRow } from "./boqModel";
import { withoutThousandsCommas } from "../../lib/decimalText";

// Columns a paste or a cut may change: those the cell edit command takes.
const PASTABLE = new Set(["ref", "description", "unit", "qty", "rate", "budget", "basis", "feePct", "section", "activityCode", "resourceId", "remarks"]);

// A shown figure goes back without its thousands separators; a choice by its
// label or its code.
function valueFor(col: ColumnDef, text: string): string {
  if (col.numeric) return withoutThousandsCommas(text);
  if (col.options) {
    const t = text.trim();
    const hit = col.options.find(([v, label]) => label === t || v === t);
    return hit ? hit[0] : t;
  }
  return text;
}

export interface PastePlan {
  edits: CellEdit[];
  // Lines beyond the bill's last item, as new rows of the active row's bill.
  extra: PastedRow[];
  // The bill the new rows go to: the active item's.
  billId: number | null;
  // The item the new rows follow (the bill's last one the paste covers): they
  // come in under its heading, as a spreadsheet's rows below it would.
  afterId: number | null;
}

function pastable(item: ItemRow, col: ColumnDef | undefined): col is ColumnDef {
  // A summary item's quantity and rate come from its sub-items.
  return !!col && PASTABLE.has(col.id) && !(item.isSummary && (col.id === "qty" || col.id === "rate"));
}

// `items`: the item rows from the active one down, as the grid shows them;
// `columns`: the shown columns from the active one rightwards. The paste stops
// at the first row of another bill: writing over it would move that bill's
// figures, and what hangs on them, without a word.
export function planPaste(cells: string[][], items: ItemRow[], columns: ColumnDef[]): PastePlan {
  const edits: CellEdit[] = [];
  const extra: PastedRow[] = [];
  const first = items[0];
  const end = items.findIndex((it) => it.billId !== first.billId);
  const own = end < 0 ? items : items.slice(0, end);
  const billId = first?.billId ?? null;
  cells.forEach((line, r) => {
    const item = own[r];
    if (item) {
      line.forEach((text, c) => {
        const col = columns[c];
        if (!pastable(item, col)) return;
        edits.push({ itemId: item.id, field: col.id, value: valueFor(col, text) });
      });
      return;
    }
    const row: PastedRow = { billNo: null, ref: "", description: "", unit: "", qty: "0", rate: "0", remarks: "", isSummary: false, isSubItem: false };
    line.forEach((text, c) => {
      const id = columns[c]?.id;
      if (id === "ref" || id === "description" || id === "unit" || id === "remarks") row[id] = text;
      else if (id === "qty" || id === "rate") row[id] = valueFor(columns[c], text) || "0";
    });
    extra.push(row);
  });
  return { edits, extra, billId, afterId: extra.length ? (own[own.length - 1]?.id ?? null) : null };
}

// Cutting clears what a paste could fill.
export function clearEdits(items: ItemRow[], columns: ColumnDef[]): CellEdit[] {
  return items.flatMap((item) => columns.filter((c) => pastable(item, c)).map((c) => ({ itemId: item.id, field: c.id, value: "" })));
}
