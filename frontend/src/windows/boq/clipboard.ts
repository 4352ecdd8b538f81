// The grid's clipboard in the spreadsheet's own format: cells separated by
// tabs, rows by CR LF, a cell holding a tab, a line break or a leading quote
// wrapped in quotes (doubled inside). Pasting fills the existing rows column
// by column from the active cell; only lines beyond the last item become new
// rows.
import type { CellEdit, ItemRow } from "../../generated/bindings";
import type { ColumnDef } from "./columns";
import type { PastedRow } from "./boqModel";
import { withoutThousandsCommas } from "../../lib/decimalText";

// Columns a paste or a cut may change: those the cell edit command takes.
const PASTABLE = new Set(["ref", "description", "unit", "qty", "rate", "budget", "basis", "feePct", "section", "activityCode", "resourceId", "remarks"]);

function quoted(cell: string): string {
  return /[\t\r\n]/.test(cell) || cell.startsWith('"') ? `"${cell.replace(/"/g, '""')}"` : cell;
}

export function toTsv(cells: string[][]): string {
  return cells.map((row) => row.map(quoted).join("\t") + "\r\n").join("");
}

export function parseTsv(text: string): string[][] {
  const rows: string[][] = [];
  let row: string[] = [];
  let cell = "";
  let i = 0;
  let atCellStart = true;
  while (i < text.length) {
    const c = text[i];
    if (atCellStart && c === '"') {
      // A quoted cell runs to the quote that is not doubled.
      let j = i + 1;
      let value = "";
      while (j < text.length) {
        if (text[j] === '"' && text[j + 1] === '"') {
          value += '"';
          j += 2;
        } else if (text[j] === '"') break;
        else value += text[j++];
      }
      if (j < text.length) {
        cell = value;
        i = j + 1;
        atCellStart = false;
        continue;
      }
      // No closing quote: the quote was plain text.
    }
    atCellStart = false;
    if (c === "\t") {
      row.push(cell);
      cell = "";
      atCellStart = true;
    } else if (c === "\r" || c === "\n") {
      row.push(cell);
      rows.push(row);
      row = [];
      cell = "";
      atCellStart = true;
      if (c === "\r" && text[i + 1] === "\n") i++;
    } else cell += c;
    i++;
  }
  if (cell !== "" || row.length) {
    row.push(cell);
    rows.push(row);
  }
  // Blank lines carry nothing to paste.
  return rows.filter((r) => r.some((c) => c.trim() !== ""));
}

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
  // Lines beyond the last item, as new rows of the last item's bill.
  extra: PastedRow[];
}

// `items`: the item rows from the active one down, as the grid shows them;
// `columns`: the shown columns from the active one rightwards.
function pastable(item: ItemRow, col: ColumnDef | undefined): col is ColumnDef {
  // A summary item's quantity and rate come from its sub-items.
  return !!col && PASTABLE.has(col.id) && !(item.isSummary && (col.id === "qty" || col.id === "rate"));
}

export function planPaste(cells: string[][], items: ItemRow[], columns: ColumnDef[]): PastePlan {
  const edits: CellEdit[] = [];
  const extra: PastedRow[] = [];
  cells.forEach((line, r) => {
    const item = items[r];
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
  return { edits, extra };
}

// Cutting clears what a paste could fill.
export function clearEdits(items: ItemRow[], columns: ColumnDef[]): CellEdit[] {
  return items.flatMap((item) => columns.filter((c) => pastable(item, c)).map((c) => ({ itemId: item.id, field: c.id, value: "" })));
}
