// What the quotation window sends: the changed cells of the rate grid as one
// batch of price edits.
import type { PackageView, PriceEdit, QuoteAdoption } from "../../generated/bindings";

// A rate cell typed in the grid, keyed by line and supplier.
export const cellKey = (lineId: number, supplierId: number) => `${lineId}:${supplierId}`;

// The stored rate of each cell, as the grid starts it ("" for not priced).
export function storedRates(view: PackageView): Map<string, string> {
  const out = new Map<string, string>();
  for (const line of view.lines) {
    if (line.id === null) continue;
    view.suppliers.forEach((s, i) => {
      if (s.input.id !== null && line.id !== null) out.set(cellKey(line.id, s.input.id), line.rates[i] ?? "");
    });
  }
  return out;
}

// Only the cells whose text differs from the stored rate, in grid order; a
// blank cell is sent as null (not priced).
export function changedPrices(view: PackageView, typed: Map<string, string>): PriceEdit[] {
  const stored = storedRates(view);
  const edits: PriceEdit[] = [];
  for (const line of view.lines) {
    for (const s of view.suppliers) {
      if (line.id === null || s.input.id === null) continue;
      const key = cellKey(line.id, s.input.id);
      const text = typed.get(key);
      if (text === undefined || text.trim() === (stored.get(key) ?? "")) continue;
      edits.push({ lineId: line.id, supplierId: s.input.id, rate: text.trim() === "" ? null : text });
    }
  }
  return edits;
}

// What an adoption did, as the window says it: the rates written, and the
// lines gone past because their items were deleted from the BoQ.
export function adoptedText(a: QuoteAdoption): string {
  const written = a.adopted === 1 ? "1 BoQ rate written." : `${a.adopted} BoQ rates written.`;
  if (a.skipped.length === 0) return written;
  return `${written} Not adopted, the item deleted from the BoQ: ${a.skipped.join(", ")}.`;
}
