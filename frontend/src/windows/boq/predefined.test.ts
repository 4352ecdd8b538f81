import { describe, expect, it } from "vitest";
import type { ItemRow } from "../../generated/bindings";
import { predefinedKeeps } from "./predefined";

const base: ItemRow = {
  id: 1,
  billId: 1,
  parentId: null,
  section: "",
  ref: "1.1",
  description: "Concrete",
  unit: "m3",
  qty: "2",
  rate: "3",
  amount: "6.00",
  budget: null,
  basis: null,
  feePct: null,
  variationId: null,
  resourceId: null,
  activityCode: "",
  remarks: "",
  sort: 0,
  isSummary: false,
  codes: {},
  udf: {},
};

describe("predefined filters", () => {
  it.each<[string, Partial<ItemRow>, boolean]>([
    ["status-vo", { variationId: 4 }, true],
    ["status-contract", { variationId: 4 }, false],
    ["pay-ps", { basis: "ps" }, true],
    ["pay-ps", { description: "Provisional  Sum for testing" }, true],
    ["pay-ps", { description: "Primecost of fittings" }, true],
    ["pay-ps", { description: "Allow P.C. amount" }, true],
    ["pay-ps", { description: "Allow PS" }, true],
    ["pay-ps", { description: "PSV pipes and pcs" }, false],
    ["ct-inherit", { basis: "sor" }, false],
    ["cost-over", { budget: "5.99" }, true],
    ["cost-over", { budget: "6.00" }, false],
    ["cost-over", {}, false],
    ["dq-zero-qty", { qty: "0.000" }, true],
    ["dq-zero-qty", { qty: "0", isSummary: true }, false],
    ["dq-no-unit", { unit: "  " }, true],
    ["dq-no-ref", { ref: "" }, true],
    ["str-sub", { parentId: 9 }, true],
    ["str-top", { parentId: 9 }, false],
  ])("%s with %o keeps the item: %s", (id, extra, want) => {
    expect(predefinedKeeps(id, { ...base, ...extra }, new Set())).toBe(want);
  });

  it("keeps items listed among the duplicate BOQ IDs", () => {
    expect(predefinedKeeps("dq-dup-ref", base, new Set([1]))).toBe(true);
    expect(predefinedKeeps("dq-dup-ref", base, new Set([2]))).toBe(false);
  });
});
