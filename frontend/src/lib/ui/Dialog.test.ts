import { describe, expect, it } from "vitest";
import { nextStop } from "./Dialog";

describe("Tab inside a dialog", () => {
  it.each([
    { name: "from outside the box, forward", count: 3, at: -1, back: false, to: 0 },
    { name: "from outside the box, back", count: 3, at: -1, back: true, to: 2 },
    { name: "from the last stop round to the first", count: 3, at: 2, back: false, to: 0 },
    { name: "from the first stop back round to the last", count: 3, at: 0, back: true, to: 2 },
    { name: "between stops, the browser's own step", count: 3, at: 1, back: false, to: null },
    { name: "a box with nothing to stop at keeps the focus", count: 0, at: -1, back: false, to: null },
  ])("$name", ({ count, at, back, to }) => {
    expect(nextStop(count, at, back)).toBe(to);
  });
});
