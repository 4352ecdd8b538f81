import { describe, expect, it } from "vitest";
import { localDateTime, localToday, wholeDateOr } from "./dates";

describe("localToday", () => {
  it.each([
    [new Date(2026, 2, 5, 23, 30), "2026-03-05"],
    [new Date(2026, 0, 5), "2026-01-05"],
    [new Date(2026, 11, 31, 0, 0), "2026-12-31"],
  ])("reads %s on the local calendar", (now, text) => {
    expect(localToday(now)).toBe(text);
  });
});

describe("localDateTime", () => {
  // The stamps are written in UTC as the back end writes them, from a local
  // moment, so the expected text holds in any time zone.
  const utcOf = (local: Date, fraction: string) => local.toISOString().replace(/\.\d+Z$/, `${fraction}+00:00`);
  it.each([
    ["nine fraction digits", utcOf(new Date(2026, 11, 18, 14, 52, 59, 648), ".648687125"), "2026-12-18 14:52"],
    ["no fraction", utcOf(new Date(2026, 0, 5, 9, 7, 0), ""), "2026-01-05 09:07"],
    ["Z for UTC", new Date(2026, 5, 30, 23, 59, 30).toISOString(), "2026-06-30 23:59"],
    ["not a timestamp", "yesterday", "yesterday"],
    ["a date alone", "2026-12-18", "2026-12-18"],
  ])("%s", (_name, stamp, text) => {
    expect(localDateTime(stamp)).toBe(text);
  });

  it("reads an offset as the same moment", () => {
    expect(localDateTime("2026-03-01T12:00:00+03:00")).toBe(localDateTime("2026-03-01T09:00:00+00:00"));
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
