import { describe, expect, it } from "vitest";
import type { BaselineDiff } from "../../generated/bindings";
import { codeTypeScopeLabel, compareHeading, diffColumns, udfKindLabel, udfOptionsOf } from "./codesText";

describe("fields and code types", () => {
  it("splits the options at every comma, empty ones included", () => {
    expect(udfOptionsOf("Red, Green,,Blue ")).toEqual(["Red", " Green", "", "Blue "]);
    expect(udfOptionsOf("")).toEqual([""]);
  });

  it("names field types and code type scopes", () => {
    expect(["text", "number", "date", "list", "other"].map(udfKindLabel)).toEqual(["Text", "Number", "Date", "List", "other"]);
    expect(codeTypeScopeLabel({ id: 1, projectId: null, name: "Zone", values: [] })).toBe("Global");
    expect(codeTypeScopeLabel({ id: 2, projectId: 7, name: "Floor", values: [] })).toBe("Project");
  });
});

describe("comparison rows", () => {
  const row = (over: Partial<BaselineDiff>): BaselineDiff => ({
    billNo: "1",
    ref: "1.001",
    description: "Excavation",
    change: "changed",
    baselineQty: "10",
    currentQty: "12",
    baselineRate: "5",
    currentRate: "5",
    baselineAmount: "50.00",
    currentAmount: "60.00",
    difference: "10.00",
    ...over,
  });

  it("shows baseline and current side by side, rates with two decimals, a missing value as a dash", () => {
    const cases: [Partial<BaselineDiff>, string[]][] = [
      [{}, ["1", "1.001", "Excavation", "changed", "10 → 12", "5.00 → 5.00", "10.00"]],
      [{ change: "added", baselineQty: null, baselineRate: null, baselineAmount: null }, ["1", "1.001", "Excavation", "added", "— → 12", "— → 5.00", "10.00"]],
      [
        { change: "removed", currentQty: null, currentRate: null, currentAmount: null, difference: "-50.00" },
        ["1", "1.001", "Excavation", "removed", "10 → —", "5.00 → —", "-50.00"],
      ],
      [
        { baselineQty: "1200", currentQty: "1250.5", baselineRate: "12500", currentRate: "12500.75", difference: "-1234567.25" },
        ["1", "1.001", "Excavation", "changed", "1,200 → 1,250.5", "12,500.00 → 12,500.75", "-1,234,567.25"],
      ],
    ];
    for (const [over, cols] of cases) expect(diffColumns(row(over))).toEqual(cols);
  });

  it("names the baseline and counts the rows", () => {
    expect(compareHeading("Contract", 1)).toBe("Compared with “Contract”: 1 difference");
    expect(compareHeading("Tender", 0)).toBe("Compared with “Tender”: 0 differences");
  });
});
