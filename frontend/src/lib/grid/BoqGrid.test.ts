import { describe, expect, it } from "vitest";
import type { ItemRow } from "../../generated/bindings";
import { aheadOf, shownValue } from "./BoqGrid";

describe("rows drawn around the view", () => {
  // Rows 10..20 in sight of 100, three more drawn beyond an edge.
  const inSight = { startIndex: 10, endIndex: 20, overscan: 3, count: 100 };
  it.each([
    ["at rest: both edges", null, inSight, [7, 23]],
    ["scrolling down: only below", "forward", inSight, [10, 23]],
    ["scrolling up: only above", "backward", inSight, [7, 20]],
    ["at the top", null, { ...inSight, startIndex: 1, endIndex: 5 }, [0, 8]],
    ["at the end", "forward", { ...inSight, startIndex: 90, endIndex: 98 }, [90, 99]],
    ["a single row", "backward", { startIndex: 0, endIndex: 0, overscan: 3, count: 1 }, [0, 0]],
  ] as const)("%s", (_, direction, range, [first, last]) => {
    const rows = aheadOf(direction)(range);
    expect(rows).toEqual(Array.from({ length: last - first + 1 }, (_, k) => first + k));
  });
});

describe("a rate as the grid shows it", () => {
  const rate = { id: "rate", label: "Rate", numeric: true, editor: "number" } as const;
  it.each([
    ["a whole rate", "45", 2, "45.00"],
    ["one place", "2.5", 2, "2.50"],
    ["four places kept", "12.3456", 2, "12.3456"],
    ["thousands", "1250", 2, "1,250.00"],
    ["the grid set to none", "7.5", 0, "7.5"],
    ["a negative rate", "-3", 2, "-3.00"],
  ])("%s", (_, text, decimals, shown) => {
    expect(shownValue({ rate: text, isSummary: false } as ItemRow, rate, decimals, "")).toBe(shown);
  });
});
