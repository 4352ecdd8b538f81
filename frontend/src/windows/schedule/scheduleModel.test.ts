import { describe, expect, it } from "vitest";
import type { MappingView } from "../../generated/bindings";
import { billMaps, draftOf, mappedCostOf, toggleKey, withCodeType, withMapBy } from "./scheduleModel";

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
});
