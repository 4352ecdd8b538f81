import { describe, expect, it } from "vitest";
import { localToday, wholeDateOr } from "./dates";

describe("localToday", () => {
  it.each([
    [new Date(2026, 2, 5, 23, 30), "2026-03-05"],
    [new Date(2026, 0, 5), "2026-01-05"],
    [new Date(2026, 11, 31, 0, 0), "2026-12-31"],
  ])("reads %s on the local calendar", (now, text) => {
    expect(localToday(now)).toBe(text);
  });
});

describe("wholeDateOr", () => {
  it.each([
    ["2026-03-31", "2026-01-31", "2026-03-31"],
    [" 2026-03-31 ", "", "2026-03-31"],
    ["", "2026-01-31", ""],
    // half typed, or not a date at all: the date before stands
    ["2026-03", "2026-01-31", "2026-01-31"],
    ["31/03/2026", "", ""],
  ])("%j after %j goes by %j", (typed, before, date) => {
    expect(wholeDateOr(typed, before)).toBe(date);
  });
});
