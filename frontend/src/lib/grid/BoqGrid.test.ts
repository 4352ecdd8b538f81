import { describe, expect, it } from "vitest";
import { aheadOf } from "./BoqGrid";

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
