import { describe, expect, it } from "vitest";
import type { PackageView } from "../../generated/bindings";
import { adoptedText, cellKey, changedPrices } from "./quoteForms";

const supplier = (id: number) => ({
  input: { id, name: `S${id}`, subcontractorId: null, discountPct: "0", notes: "" },
  quoted: "0.00",
  plugged: "0.00",
  normalised: "0.00",
  plugs: 0,
  lowest: false,
});
const view: PackageView = {
  package: { id: 1, name: "P", notes: "", status: "open", recommended: null },
  suppliers: [supplier(10), supplier(11)],
  lines: [{ id: 5, itemId: null, itemRef: null, description: "L", unit: "m", qty: "1", rates: ["4", null], lowest: 0, boqRate: null }],
};

describe("price grid", () => {
  it("sends only the changed cells, a cleared one as not priced", () => {
    const typed = new Map([
      [cellKey(5, 10), ""],
      [cellKey(5, 11), " 7.5 "],
    ]);
    expect(changedPrices(view, typed)).toEqual([
      { lineId: 5, supplierId: 10, rate: null },
      { lineId: 5, supplierId: 11, rate: " 7.5 " },
    ]);
  });
  it("leaves untouched and unchanged cells out", () => {
    expect(changedPrices(view, new Map([[cellKey(5, 10), "4"]]))).toEqual([]);
    expect(changedPrices(view, new Map())).toEqual([]);
  });
});

describe("adoptedText", () => {
  it.each([
    [{ adopted: 1, skipped: [] }, "1 BoQ rate written."],
    [{ adopted: 8, skipped: ["H5.06 (deleted)"] }, "8 BoQ rates written. Not adopted, the item deleted from the BoQ: H5.06 (deleted)."],
    [
      { adopted: 0, skipped: ["H5.06 (deleted)", "H5.07 (deleted)"] },
      "0 BoQ rates written. Not adopted, the item deleted from the BoQ: H5.06 (deleted), H5.07 (deleted).",
    ],
  ])("%j", (adoption, text) => expect(adoptedText(adoption)).toBe(text));
});
