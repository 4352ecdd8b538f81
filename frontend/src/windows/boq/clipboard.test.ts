import { describe, expect, it } from "vitest";
import type { ItemRow } from "../../generated/bindings";
import { allColumns } from "./columns";
import { clearEdits, planPaste } from "./clipboard";
import { parseTsv } from "../../lib/grid/tsv";

const cols = allColumns([], [], []);
const col = (id: string) => cols.find((c) => c.id === id)!;
const item = (id: number, isSummary = false) => ({ id, isSummary }) as ItemRow;

describe("the grid's clipboard", () => {
  it("pastes a column of rates into the existing items, without separators, and nothing new", () => {
    const plan = planPaste(parseTsv("2.5\n1,100\n38\n"), [item(7), item(8), item(9)], [col("rate"), col("amount")]);
    expect(plan.edits).toEqual([
      { itemId: 7, field: "rate", value: "2.5" },
      { itemId: 8, field: "rate", value: "1100" },
      { itemId: 9, field: "rate", value: "38" },
    ]);
    expect(plan.extra).toEqual([]);
  });

  it("takes a comma only as a thousands separator, leaving a decimal comma for the server to refuse", () => {
    const plan = planPaste(parseTsv("0,5\n1,2,3\n-12,500.25\n"), [item(7), item(8), item(9)], [col("rate")]);
    expect(plan.edits.map((e) => e.value)).toEqual(["0,5", "1,2,3", "-12500.25"]);
  });

  it("skips what cannot be pasted and appends only the lines beyond the last item", () => {
    const plan = planPaste(
      parseTsv("x\t5\t99\tLump sum\ny\t6\t1\tps\nz\t7\t2\t\n"),
      [item(1), item(2, true)],
      [col("description"), col("qty"), col("amount"), col("basis")],
    );
    expect(plan.edits).toEqual([
      { itemId: 1, field: "description", value: "x" },
      { itemId: 1, field: "qty", value: "5" },
      { itemId: 1, field: "basis", value: "lumpsum" },
      // A summary item's quantity comes from its sub-items.
      { itemId: 2, field: "description", value: "y" },
      { itemId: 2, field: "basis", value: "ps" },
    ]);
    expect(plan.extra).toEqual([{ billNo: null, ref: "", description: "z", unit: "", qty: "7", rate: "0", remarks: "", isSummary: false, isSubItem: false }]);
  });

  // Bill 3 ends with item 2; item 3 is the first of bill 4.
  const billed = (id: number, billId: number) => ({ id, billId, isSummary: false }) as ItemRow;
  const bills = [billed(1, 30), billed(2, 30), billed(3, 40), billed(4, 40)];
  it.each([
    { name: "on the bill's last item: one edit, two new rows of that bill", from: 1, edited: [2], extra: ["b", "c"], billId: 30, afterId: 2 },
    { name: "from the bill's first item: its two items, one new row", from: 0, edited: [1, 2], extra: ["c"], billId: 30, afterId: 2 },
    { name: "on the next bill's first item: its own items only", from: 2, edited: [3, 4], extra: ["c"], billId: 40, afterId: 4 },
  ])("never writes into another bill when pasting $name", ({ from, edited, extra, billId, afterId }) => {
    const plan = planPaste(parseTsv("a\nb\nc\n"), bills.slice(from), [col("description")]);
    expect(plan.edits.map((e) => e.itemId)).toEqual(edited);
    expect(plan.extra.map((r) => r.description)).toEqual(extra);
    expect(plan.billId).toBe(billId);
    // The new rows follow the bill's last item covered, under its heading.
    expect(plan.afterId).toBe(afterId);
  });

  it("cuts by clearing the editable cells only", () => {
    expect(clearEdits([item(3)], [col("ref"), col("amount"), col("bill"), col("qty")])).toEqual([
      { itemId: 3, field: "ref", value: "" },
      { itemId: 3, field: "qty", value: "" },
    ]);
  });
});
