import { describe, expect, it } from "vitest";
import { compareDecimal, comparePlainDecimals, differenceMoney, formatNumber, money, rateText } from "./decimalText";

describe("ordering and formatting", () => {
  it.each([
    ["2", "10", -1],
    ["-1.5", "-1.50", 0],
    ["", "0", 0],
    ["0.0001", "", 1],
    ["123456789012345678901.5", "123456789012345678901.4", 1],
  ])("compares %s with %s exactly", (a, b, want) => expect(compareDecimal(a, b)).toBe(want));

  it.each([
    ["1234567.5", 2, "1,234,567.50"],
    ["-0.005", 2, "-0.01"],
    ["2.345", 2, "2.35"],
    ["1250.5", undefined, "1,250.5"],
    ["12.5", 0, "13"],
    // Texts that already carry their decimals, or fewer, and those that need rounding or tidying.
    ["-1234.56", 2, "-1,234.56"],
    ["0.50", 2, "0.50"],
    ["-0.10", 2, "-0.10"],
    ["1234", 2, "1,234.00"],
    ["1234", 0, "1,234"],
    ["-1234.5", 3, "-1,234.500"],
    ["999.995", 2, "1,000.00"],
    ["-0.001", 2, "0.00"],
    ["-0.00", 2, "0.00"],
    ["-0", 0, "0"],
    ["-0.00", undefined, "-0.00"],
    ["007.50", 2, "7.50"],
    ["007.50", undefined, "007.50"],
    [".5", 2, "0.50"],
    ["-.5", undefined, "-.5"],
    [" 12.30 ", 2, "12.30"],
    ["123456789012345678901234.56", 2, "123,456,789,012,345,678,901,234.56"],
    ["-123456789012345678901234", 2, "-123,456,789,012,345,678,901,234.00"],
    ["100", undefined, "100"],
    ["1000000", undefined, "1,000,000"],
    ["12.", 2, "12."],
    ["1e5", 2, "1e5"],
    ["+5", 2, "+5"],
    ["1,234.50", 2, "1,234.50"],
  ])("formats %s with %s decimals as %s", (t, d, want) => expect(formatNumber(t, d)).toBe(want));
});

describe("comparePlainDecimals", () => {
  const cases: [string, string, number][] = [
    ["1", "1.000", 0],
    ["-0", "0", 0],
    ["0.1", "0.09", 1],
    ["100", "99.999", 1],
    ["-100", "-99", -1],
    ["-1", "1", -1],
    ["007", "7", 0],
    [".5", "0.50", 0],
    ["123456789012345678901234567890.1", "123456789012345678901234567890.09", 1],
  ];
  it.each(cases)("%s vs %s", (a, b, want) => {
    expect(Math.sign(comparePlainDecimals(a, b))).toBe(want);
    expect(Math.sign(comparePlainDecimals(b, a)) + 0).toBe(0 - want + 0);
  });
});

describe("differenceMoney", () => {
  it.each([
    ["1,250.50", "1000", "250.50"],
    ["1000", "1250.5", "-250.50"],
    ["-5", "-7.25", "2.25"],
    ["0.1", "0.2", "-0.10"],
  ])("%s less %s is %s", (a, b, d) => {
    expect(differenceMoney(a, b)).toBe(d);
  });
});

describe("money", () => {
  it("shows two decimals with thousands separated", () => {
    expect(money("1234567.5")).toBe("1,234,567.50");
    expect(money(null)).toBe("");
  });
});

describe("rateText", () => {
  // A rate reads beside money with its two decimals; finer places are never cut.
  it.each([
    ["672", undefined, "672.00"],
    ["540.94", undefined, "540.94"],
    ["32.1", undefined, "32.10"],
    ["1250.5", undefined, "1,250.50"],
    ["12.345", undefined, "12.345"],
    ["12.3400", undefined, "12.34"],
    ["12.0000", undefined, "12.00"],
    ["-0.5", undefined, "-0.50"],
    ["7.5", 3, "7.500"],
    ["7.5", 0, "7.5"],
    ["", undefined, ""],
    [null, undefined, ""],
    ["n/a", undefined, "n/a"],
  ])("%j (at least %s places) shows %j", (text, places, shown) => {
    expect(rateText(text, places)).toBe(shown);
  });
});
