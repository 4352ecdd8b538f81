import { describe, expect, it } from "vitest";
import { sumMoney } from "./subcontractsText";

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
