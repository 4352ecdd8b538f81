import { describe, expect, it } from "vitest";
import { emptyLine, linesLost, moveLine } from "./dimLines";

describe("sheet lines", () => {
  it("marks a sheet whose stored lines could not be read", () => {
    expect(linesLost({ dims: [], qty: "12.5" })).toBe(true);
    expect(linesLost({ dims: [], qty: "0" })).toBe(false);
    expect(linesLost({ dims: [emptyLine()], qty: "3" })).toBe(false);
    expect(linesLost(null)).toBe(false);
  });
  it("moves a line within the list only", () => {
    const a = { ...emptyLine(), desc: "a" };
    const b = { ...emptyLine(), desc: "b" };
    expect(moveLine([a, b], 1, 0).map((l) => l.desc)).toEqual(["b", "a"]);
    expect(moveLine([a, b], 1, 2).map((l) => l.desc)).toEqual(["a", "b"]);
  });
});
