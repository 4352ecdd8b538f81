import { describe, expect, it } from "vitest";
import type { Baseline, BaselineDiff, IssuedChange } from "../../generated/bindings";
import { codeTypeScopeLabel, compareHeading, deleteBaselineText, diffColumns, udfKindLabel, udfOptionsOf } from "./codesText";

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

describe("the delete baseline question", () => {
  const baseline = (isContract: boolean): Baseline => ({ id: 3, name: "Contract", isContract, total: "10500.00", items: 2, createdAt: "2026-01-05T09:00:00Z" });
  const moved: IssuedChange = {
    items: [],
    applications: [
      {
        periodId: 8,
        no: 1,
        status: "submitted",
        ipcRef: "",
        amount: "7475.00",
        newAmount: "7425.00",
        change: "-50.00",
        certifiedAmount: null,
        newCertifiedAmount: null,
        values: [],
        lines: [{ line: "e", amount: "525.00", newAmount: "575.00" }],
        bills: [],
      },
    ],
    currency: null,
    newCurrency: null,
    fingerprint: "0f3c9a7d21b4e6f8",
  };
  const lead =
    "Delete the contract baseline “Contract” (2 items)? The project then has no contract baseline, and its original contract sum is taken from the BoQ as it is.";

  it.each([
    [
      "the figures that move",
      baseline(true),
      moved,
      `${lead} The change moves an application already sent out: No. 1 (submitted) 7,475.00 → 7,425.00 (−50.00), retention 525.00 → 575.00.`,
    ],
    ["that nothing sent out moves", baseline(true), { ...moved, applications: [], fingerprint: "" }, `${lead} No application already sent out moves.`],
    ["no figures for a baseline that is not the contract one", baseline(false), null, "Delete the baseline “Contract” (2 items)?"],
  ])("says %s", (_name, b, change, text) => {
    expect(deleteBaselineText(b, change)).toBe(text);
  });
});
