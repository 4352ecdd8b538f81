import { describe, expect, it } from "vitest";
import { chartAmount, inMonthOrder } from "./chartOption";

describe("money on a chart", () => {
  it.each([
    ["1077500.00", 1077500],
    ["166.67", 166.67],
    ["0.05", 0.05],
    ["-12.50", -12.5],
    ["9999999999.99", 9999999999.99],
    [" 40 ", 40],
    ["", null],
    [null, null],
    ["1,000.00", null],
    ["abc", null],
  ])("%j reads as %j", (text, value) => {
    expect(chartAmount(text)).toBe(value);
  });

  it("orders rows by month key", () => {
    const rows = [{ m: "2025-10" }, { m: "2024-12" }, { m: "2025-02" }];
    expect(inMonthOrder(rows, (r) => r.m).map((r) => r.m)).toEqual(["2024-12", "2025-02", "2025-10"]);
    expect(rows[0].m).toBe("2025-10");
  });
});
