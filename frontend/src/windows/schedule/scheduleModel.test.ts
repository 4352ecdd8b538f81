import { describe, expect, it } from "vitest";
import type { MappingView } from "../../generated/bindings";
import { billMaps, billsWithKeys, draftOf, mappedCostOf, overlapsOf, toggleKey, withCodeType, withMapBy, type MappingDraft } from "./scheduleModel";

const view: MappingView = {
  scheduleId: 3,
  mapBy: "code",
  codeType: "Trade",
  map: [{ billId: 5, keys: ["CIV"] }],
  wbs: [],
  codeTypes: [],
  mappedCost: [[5, "219.99"]],
};

describe("mapping draft", () => {
  it("ticks keys in the user's order and sends only bills with keys", () => {
    let d = draftOf(view);
    d = toggleKey(d, 5, "STR");
    d = toggleKey(d, 7, "CIV");
    d = toggleKey(d, 7, "CIV");
    expect(billMaps(d)).toEqual([{ billId: 5, keys: ["CIV", "STR"] }]);
    expect(view.map[0].keys).toEqual(["CIV"]);
  });

  it("starts afresh when the way of mapping or the code type changes", () => {
    const d = draftOf(view);
    expect(withMapBy(d, "code")).toBe(d);
    expect(billMaps(withMapBy(d, "wbs"))).toEqual([]);
    expect(billMaps(withCodeType(d, "Area"))).toEqual([]);
  });

  it("reads the saved mapped cost of a bill", () => {
    expect(mappedCostOf(view, 5)).toBe("219.99");
    expect(mappedCostOf(view, 6)).toBeNull();
  });

  it("names the bills whose keys a switch would clear", () => {
    expect(billsWithKeys({ mapBy: "wbs", codeType: "", keys: { 1: ["A"], 2: [], 3: ["B"] } })).toEqual([1, 3]);
  });
});

// A tree: SITE > CIV > CIV.1, and MEP beside SITE.
const wbs = [
  { key: "SITE", label: "1 Site", depth: 0, cost: "0.00" },
  { key: "CIV", label: "1.1 Civil", depth: 1, cost: "0.00" },
  { key: "CIV.1", label: "1.1.1 Pour", depth: 2, cost: "0.00" },
  { key: "MEP", label: "2 MEP", depth: 0, cost: "0.00" },
];
const keysOf = (mapBy: "wbs" | "code", keys: Record<number, string[]>): MappingDraft => ({ mapBy, codeType: "", keys });

describe("keys shared by two bills", () => {
  it.each([
    { name: "apart", draft: keysOf("wbs", { 1: ["CIV"], 2: ["MEP"] }), found: [] },
    { name: "equal, told once", draft: keysOf("wbs", { 1: ["CIV"], 2: ["CIV"] }), found: [[1, "CIV", 2, "CIV"]] },
    { name: "a child under another bill's node", draft: keysOf("wbs", { 1: ["SITE"], 2: ["CIV"] }), found: [[2, "CIV", 1, "SITE"]] },
    { name: "a grandchild, bills given either way", draft: keysOf("wbs", { 2: ["SITE"], 1: ["CIV.1"] }), found: [[1, "CIV.1", 2, "SITE"]] },
    { name: "a node under another of the same bill", draft: keysOf("wbs", { 1: ["SITE", "CIV"] }), found: [] },
    { name: "equal code values", draft: keysOf("code", { 1: ["CIV"], 2: ["CIV", "MEP"] }), found: [[1, "CIV", 2, "CIV"]] },
    { name: "code values that share a WBS id's place", draft: keysOf("code", { 1: ["SITE"], 2: ["CIV"] }), found: [] },
  ])("$name", ({ draft, found }) => {
    const got = overlapsOf(draft, [1, 2], wbs).map((o) => [o.billId, o.key, o.otherBillId, o.otherKey]);
    expect(got).toEqual(found);
  });
});
