import { describe, expect, it } from "vitest";
import { direction, signedMoney, signedQuantity } from "./forensicsModel";

describe("a change with its sign", () => {
  it.each([
    ["1200.00", "up", "+1,200.00", "+1200.00"],
    ["-50.00", "down", "-50.00", "-50.00"],
    ["0.00", "none", "0.00", "0.00"],
    ["0.5", "up", "+0.50", "+0.5"],
    // Sides in two currencies have no change: the cell stays empty.
    ["", "none", "", ""],
  ])("%s goes %s", (change, way, moneyText, quantityText) => {
    expect(direction(change)).toBe(way);
    expect(signedMoney(change)).toBe(moneyText);
    expect(signedQuantity(change)).toBe(quantityText);
  });
});
