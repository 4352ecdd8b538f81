import { describe, expect, it } from "vitest";
import type { ItemRow } from "../../generated/bindings";
import { aheadOf, RowSlots, shownValue } from "./BoqGrid";
import type { GridRow } from "./gridModel";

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

describe("the slots rows are drawn in", () => {
  // Rows by key: "b…" a bill's band, "i…" an item.
  const row = (key: string) => (key.startsWith("b") ? { kind: "bill", key } : { kind: "item", key }) as GridRow;
  // Draws each set of rows in turn; answers each row's slot in the last.
  const draw = (...frames: string[][]) => {
    const slots = new RowSlots();
    let placed: [number, number][] = [];
    for (const keys of frames) placed = slots.place(keys.map(row));
    const last = frames[frames.length - 1];
    return Object.fromEntries(placed.map(([slot, k]) => [last[k], slot]));
  };
  it.each([
    ["the first rows in their order", [["b1", "i1", "i2"]], { b1: 0, i1: 1, i2: 2 }],
    [
      "a row kept while drawn, the new one in the slot left",
      [
        ["i1", "i2", "i3"],
        ["i2", "i3", "i4"],
      ],
      { i2: 1, i3: 2, i4: 0 },
    ],
    [
      "an item never in a band's slot",
      [
        ["b1", "i1"],
        ["i1", "i2"],
      ],
      { i1: 1, i2: 2 },
    ],
    [
      "a band taking a band's slot",
      [
        ["b1", "i1"],
        ["i1", "b2"],
      ],
      { i1: 1, b2: 0 },
    ],
    [
      "a jump taking every slot again",
      [
        ["i1", "i2", "b1"],
        ["i7", "b3", "i8"],
      ],
      { i7: 1, b3: 2, i8: 0 },
    ],
    ["a slot left for a while taken later", [["i1", "i2"], ["i2"], ["i2", "i5"]], { i2: 1, i5: 0 }],
    [
      "rows resorted keeping theirs",
      [
        ["i1", "i2", "i3"],
        ["i3", "i1", "i2"],
      ],
      { i3: 2, i1: 0, i2: 1 },
    ],
  ] as const)("%s", (_, frames, want) => {
    expect(draw(...frames.map((f) => [...f]))).toEqual(want);
  });

  it("gives each row drawn a slot of its own, listed in slot order", () => {
    const slots = new RowSlots();
    let keys = ["b1", ...Array.from({ length: 30 }, (_, k) => `i${k}`)];
    for (let step = 0; step < 50; step++) {
      // Scrolls on by a few rows, a band coming every tenth step.
      keys = [...keys.slice(3), `i${100 + step * 3}`, step % 10 === 0 ? `b${step + 2}` : `i${101 + step * 3}`, `i${102 + step * 3}`];
      const placed = slots.place(keys.map(row));
      expect(new Set(placed.map(([s]) => s)).size).toBe(keys.length);
      expect(placed.map(([s]) => s)).toEqual([...placed.map(([s]) => s)].sort((a, b) => a - b));
      expect(new Set(placed.map(([, k]) => k)).size).toBe(keys.length);
    }
  });
});
