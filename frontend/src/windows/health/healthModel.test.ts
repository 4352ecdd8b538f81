import { describe, expect, it } from "vitest";
import type { ScheduleRow } from "../../generated/bindings";
import { NEWEST, scheduleIdOf, versionChoices } from "./healthModel";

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
