import { describe, expect, it } from "vitest";
import type { ItemChoice } from "../../generated/bindings";
import { itemTree } from "./AssignDialog";

const item = (id: number, billId: number, parentId: number | null): ItemChoice => ({
  id,
  billId,
  bill: billId === 1 ? "1 Earthworks" : "2 Concrete",
  parentId,
  ref: `r${id}`,
  description: "",
  unit: "",
  isSummary: false,
  deleted: false,
});

describe("itemTree", () => {
  it("lists each bill with its items depth first in their order", () => {
    const items = [item(10, 1, null), item(11, 1, 10), item(12, 1, 10), item(14, 1, null), item(13, 2, null)];
    expect(itemTree(items).map((r) => r.bill ?? `${"  ".repeat(r.depth)}${r.item!.id}`)).toEqual([
      "1 Earthworks",
      "  10",
      "    11",
      "    12",
      "  14",
      "2 Concrete",
      "  13",
    ]);
  });
});
