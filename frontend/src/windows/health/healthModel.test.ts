import { describe, expect, it } from "vitest";
import type { ScheduleRow } from "../../generated/bindings";
import { countsOf, markOf, NEWEST, scheduleIdOf, versionChoices } from "./healthModel";

const schedule = (id: number, version: number, name: string, isBaseline = false): ScheduleRow => ({
  id,
  sourceFile: "plan.xer",
  name,
  dataDate: null,
  start: null,
  finish: null,
  version,
  isBaseline,
  activities: 0,
  cost: "0.00",
  importedAt: "2025-01-01T00:00:00+00:00",
});

describe("the versions offered for a health check", () => {
  it("offers the newest first, then each listed version by its id", () => {
    const c = versionChoices([schedule(7, 2, "Rev B"), schedule(3, 1, "", true)]);
    expect(c.values).toEqual([NEWEST, "7", "3"]);
    expect(c.labels).toEqual({ [NEWEST]: "Newest version", "7": "Version 2 — Rev B", "3": "Version 1 — plan.xer (baseline)" });
    expect(scheduleIdOf("7")).toBe(7);
    expect(scheduleIdOf(NEWEST)).toBeNull();
  });
  it("offers only the newest without a list", () => {
    expect(versionChoices([]).values).toEqual([NEWEST]);
  });
});

describe("a check's row", () => {
  it.each([
    { key: "logic", pass: true, count: 2, base: 40, mark: "pass", counts: ["2", "40"] },
    { key: "logic", pass: false, count: 3, base: 40, mark: "fail", counts: ["3", "40"] },
    { key: "resources", pass: true, count: 9, base: 40, mark: "info", counts: ["9", "40"] },
    { key: "cpli", pass: true, count: 0, base: 0, mark: "pass", counts: ["—", "—"] },
    { key: "bei", pass: false, count: 1, base: 4, mark: "fail", counts: ["1", "4"] },
  ])("$key, passed $pass, $count of $base", ({ mark, counts, ...c }) => {
    expect(markOf(c)).toBe(mark);
    expect(countsOf(c)).toEqual(counts);
  });
});
