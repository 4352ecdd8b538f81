import { describe, expect, it } from "vitest";
import { reportCell, reportFieldValue, reportMoney } from "./reportText";

describe("report money", () => {
  it.each([
    ["1234567.5", "1,234,567.50"],
    ["-0.004", "0.00"],
    ["-0.50", "-0.50"],
    ["12.999", "12.99"],
    ["007", "7.00"],
    ["1,234.50", "1,234.50"],
    ["abc", "abc"],
    ["", ""],
    ["1e5", "1e5"],
  ])("%s reads %s", (text, shown) => {
    expect(reportMoney(text)).toBe(shown);
  });
});

describe("report cells", () => {
  it.each([
    ["pct", "12.5", "12.5 %"],
    ["pct", "3400", "3,400 %"],
    ["pct", "", ""],
    ["number", "1234.125", "1,234.125"],
    ["date", "2025-01-31", "2025-01-31"],
    ["text", "1000", "1000"],
    [undefined, "1000", "1000"],
  ] as const)("%s %s reads %s", (kind, text, shown) => {
    expect(reportCell(kind, text)).toBe(shown);
  });

  it("shows field values as money only with exactly two decimals", () => {
    expect(reportFieldValue("1234567.50")).toBe("1,234,567.50");
    expect(reportFieldValue("3")).toBe("3");
    expect(reportFieldValue("2026-01-31")).toBe("2026-01-31");
  });
});
