import { describe, expect, it } from "vitest";
import { countOf, shortTimestamp } from "./format";

describe("shortTimestamp", () => {
  it.each([
    ["2026-12-16T22:31:58+00:00", "2026-12-16 22:31:58"],
    ["2026-12-16T22:31:58.123Z", "2026-12-16 22:31:58"],
    ["2026-12-16T22:31:58Z", "2026-12-16 22:31:58"],
    ["2026-12-16 22:31", "2026-12-16 22:31"],
  ])("%s reads %s", (text, want) => expect(shortTimestamp(text)).toBe(want));
});

describe("countOf", () => {
  it.each([
    [0, "0 items"],
    [1, "1 item"],
    [20000, "20,000 items"],
  ])("%i reads as %s", (n, text) => {
    expect(countOf(n, "item")).toBe(text);
  });
});
