import { describe, expect, it } from "vitest";
import { billTarget } from "./ImportPreviewDialog";

describe("where a previewed bill goes", () => {
  const cases: [string, string[], string][] = [
    ["B2", ["1", "b2"], "adds to bill B2"],
    ["b2", ["B2"], "adds to bill b2"],
    ["B3", ["B2"], "new bill"],
    ["", [], "new bill"],
    [" B2", ["B2"], "new bill"],
  ];
  it.each(cases)("%j against %j", (no, existing, want) => {
    expect(billTarget(no, existing)).toBe(want);
  });
});
