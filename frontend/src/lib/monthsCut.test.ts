import { describe, expect, it } from "vitest";
import { monthsCutText } from "./monthsCut";

describe("the warning of a view cut at 600 months", () => {
  const cases: [string | null, string | null, string | null][] = [
    [null, null, null],
    ["2074-01", "997853.5", "Planned value from 2074-01 on lies past the 600 months shown: 997,853.50 is left out of these figures."],
  ];
  it.each(cases)("%s", (cutFrom, cutAmount, want) => {
    expect(monthsCutText({ cutFrom, cutAmount })).toBe(want);
  });
});
