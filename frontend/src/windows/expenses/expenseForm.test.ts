import { describe, expect, it } from "vitest";
import { remainingOf, totalOfEntered, withAmount } from "./expenseForm";

describe("the remaining amount of an expense", () => {
  it.each([
    ["budget and actual", "1,000", "250.50", "749.50"],
    ["over budget", "100", "120", "-20.00"],
    ["no budget", "", "250", null],
    ["an actual still being typed", "100", "2.", null],
    ["three decimals", "100", "1.005", null],
  ])("%s", (_, budget, actual, remaining) => {
    expect(remainingOf(budget, actual)).toBe(remaining);
  });

  it("follows budget and actual until the user types a figure of their own", () => {
    let f = { budget: "", actual: "", remaining: "" };
    f = withAmount(f, "budget", "1000");
    expect(f.remaining).toBe("");
    f = withAmount(f, "actual", "400");
    expect(f.remaining).toBe("600.00");
    f = withAmount(f, "actual", "450");
    expect(f.remaining).toBe("550.00");
    f = withAmount({ ...f, remaining: "500" }, "actual", "300");
    expect(f).toEqual({ budget: "1000", actual: "300", remaining: "500" });
  });
});

describe("a column total of the expenses", () => {
  it("is blank when every row is blank, else the sum of the rows entered", () => {
    expect(totalOfEntered([null, null])).toBeNull();
    expect(totalOfEntered([])).toBeNull();
    expect(totalOfEntered([null, "0.00"])).toBe("0.00");
    expect(totalOfEntered(["100.50", null, "-20.25"])).toBe("80.25");
  });
});
