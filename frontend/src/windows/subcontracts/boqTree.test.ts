import { describe, expect, it } from "vitest";
import type { BoqView, ItemRow } from "../../generated/bindings";
import { boqTree } from "./AssignDialog";

const item = (id: number, billId: number, parentId: number | null, sort: number, isSummary = false): ItemRow =>
  ({ id, billId, parentId, sort, isSummary, ref: `r${id}` }) as ItemRow;

describe("boqTree", () => {
  it("lists each bill with its items depth first in their order", () => {
    const view = {
      bills: [
        { id: 1, no: "1", name: "Earthworks" },
        { id: 2, no: "2", name: "Concrete" },
      ],
      items: [item(13, 2, null, 0), item(12, 1, 10, 20), item(11, 1, 10, 10), item(10, 1, null, 0, true), item(14, 1, null, 5)],
    } as unknown as BoqView;
    expect(boqTree(view).map((r) => r.bill ?? `${"  ".repeat(r.depth)}${r.item!.id}`)).toEqual([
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
