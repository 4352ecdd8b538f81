import { describe, expect, it } from "vitest";
import { fitCount, splitAt } from "./OverflowBar";
import { SEPARATOR, type MenuItem } from "./PopupMenu";

describe("overflow bar", () => {
  it("keeps as many leading actions as fit beside the More button", () => {
    // widths, More's width, room → how many are buttons (gap 6)
    const cases: [number[], number, number, number][] = [
      [[50, 50, 50], 40, 162, 3], // all fit exactly: no More needed
      [[50, 50, 50], 40, 161, 2], // 40 + 6 + 50 + 6 + 50 = 152
      [[50, 50, 50], 40, 151, 1],
      [[50, 50, 50], 40, 45, 0], // only More
      [[], 40, 0, 0],
      [[80, 9, 30, 30], 40, 141, 2], // a separator takes its room like any entry
    ];
    for (const [widths, more, room, n] of cases) expect(fitCount(widths, more, room, 6), `${widths} in ${room}`).toBe(n);
  });

  it("leaves no separator at the row's end or the menu's top", () => {
    const a: MenuItem = { label: "A" };
    const b: MenuItem = { label: "B" };
    const c: MenuItem = { label: "C" };
    const items = [a, SEPARATOR, b, SEPARATOR, c];
    expect(splitAt(items, 2)).toEqual({ shown: [a], rest: [b, SEPARATOR, c] });
    expect(splitAt(items, 3)).toEqual({ shown: [a, SEPARATOR, b], rest: [c] });
    expect(splitAt(items, 5)).toEqual({ shown: items, rest: [] });
    expect(splitAt(items, 0)).toEqual({ shown: [], rest: items });
  });
});
