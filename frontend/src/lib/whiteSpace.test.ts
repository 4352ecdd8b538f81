import { describe, expect, it } from "vitest";
import { isBlank, trimWhiteSpace } from "./whiteSpace";

describe("blank names", () => {
  it("trims what the back end trims and nothing else", () => {
    const cases: [string, string][] = [
      ["  Zone ", "Zone"],
      ["\t\n Zone\u00a0", "Zone"],
      ["\u0085Zone\u3000", "Zone"],
      ["\u2028\u202f A B \u205f", "A B"],
      // A byte-order mark is no white space to the back end.
      ["\ufeffZone", "\ufeffZone"],
      ["", ""],
    ];
    for (const [text, trimmed] of cases) expect(trimWhiteSpace(text), JSON.stringify(text)).toBe(trimmed);
    expect(isBlank(" \u0085\u2003\t")).toBe(true);
    expect(isBlank("\ufeff")).toBe(false);
  });
});
