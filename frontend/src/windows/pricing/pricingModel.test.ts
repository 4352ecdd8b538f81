import { describe, expect, it } from "vitest";
import type { ItemRow, Suggestion } from "../../generated/bindings";
import { acceptedRates, confidenceOf, pricedItems, toggled } from "./pricingModel";

const item = (id: number, rate: string, isSummary = false) => ({ id, rate, isSummary }) as ItemRow;
const suggestion = (itemId: number, rates: string[]) =>
  ({ itemId, candidates: rates.map((rate) => ({ source: "", code: "", description: "", unit: "", rate, confidence: 50 })) }) as unknown as Suggestion;

describe("pricing model", () => {
  it("offers only priced, non-summary items to the library", () => {
    const ids = pricedItems([item(1, "12.5"), item(2, "0"), item(3, ""), item(4, "3", true), item(5, "-5"), item(6, "0.0000"), item(7, "1,250")]).map((i) => i.id);
    expect(ids).toEqual([1, 5, 7]);
  });

  it("accepts one chosen candidate per item, in the suggestions' order", () => {
    const s = [suggestion(7, ["10", "20"]), suggestion(3, ["30"]), suggestion(9, [])];
    expect(
      acceptedRates(
        s,
        new Map([
          [3, 0],
          [7, 1],
          [9, 0],
        ]),
      ),
    ).toEqual([
      [7, "20"],
      [3, "30"],
    ]);
  });

  it("reads the minimum confidence as a whole number", () => {
    expect(confidenceOf(" 40 ")).toBe(40);
    expect(confidenceOf("-3")).toBe(-3);
    expect(confidenceOf("4.5")).toBeNull();
    expect(confidenceOf("")).toBeNull();
    expect(confidenceOf("99999999999")).toBeNull();
  });
});

describe("toggled", () => {
  it("adds a missing id and takes out a present one, leaving the set given alone", () => {
    const s = new Set([1, 2]);
    expect([...toggled(s, 3)]).toEqual([1, 2, 3]);
    expect([...toggled(s, 1)]).toEqual([2]);
    expect([...s]).toEqual([1, 2]);
  });
});
