import { describe, expect, it } from "vitest";
import { overAgreedValue, quantityText, sumMoney } from "./subcontractsText";

describe("sumMoney", () => {
  it("adds exact hundredths", () => {
    // 0.1 + 0.2 would not be 0.30 in floating point.
    expect(sumMoney(["0.10", "0.20"])).toBe("0.30");
    expect(sumMoney(["1000000000000.05", "0.95"])).toBe("1000000000001.00");
    expect(sumMoney(["-5.00", "1.25"])).toBe("-3.75");
    expect(sumMoney([])).toBe("0.00");
  });
  it("refuses text that is not money", () => {
    expect(sumMoney(["1.00", "abc"])).toBeNull();
    expect(sumMoney(["1.005"])).toBeNull();
  });
});

describe("the lines against the agreed value", () => {
  it.each([
    { agreed: null, lines: "800.00", warns: false },
    { agreed: "1000.00", lines: "800.00", warns: false },
    { agreed: "1000.00", lines: "1000.00", warns: false },
    { agreed: "1000.00", lines: "1000.01", warns: true },
    { agreed: "0.00", lines: "5.00", warns: true },
  ])("agreed $agreed, lines $lines", ({ agreed, lines, warns }) => {
    const text = overAgreedValue(agreed, lines);
    expect(text !== null).toBe(warns);
    if (text) expect(text).toContain(`more than the agreed value of`);
  });
});

describe("a certificate's quantity box", () => {
  it.each([
    ["0", ""],
    ["0.0000", ""],
    ["60", "60"],
    ["-2.5", "-2.5"],
  ])("shows %s as %j", (text, shown) => {
    expect(quantityText(text)).toBe(shown);
  });
});
