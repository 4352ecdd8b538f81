import { describe, expect, it } from "vitest";
import { draftOf, isDayOff, monthGrid, newDraft, shiftMonth, taskOf } from "./calendarModel";

describe("the month grid", () => {
  it.each([
    // month, weeks, first cell, last cell
    ["2025-02", 5, "2025-01-27", "2025-03-02"],
    ["2021-02", 4, "2021-02-01", "2021-02-28"],
    ["2025-03", 6, "2025-02-24", "2025-04-06"],
    ["2024-12", 6, "2024-11-25", "2025-01-05"],
  ])("%s runs Monday to Sunday in whole weeks", (month, weeks, first, last) => {
    const grid = monthGrid(month);
    expect(grid.length).toBe(weeks);
    expect(grid[0][0].date).toBe(first);
    expect(grid[grid.length - 1][6].date).toBe(last);
    expect(grid.flat().filter((c) => c.inMonth).length).toBe(new Date(Date.UTC(Number(month.slice(0, 4)), Number(month.slice(5)), 0)).getUTCDate());
  });

  it.each([
    ["2025-01", -1, "2024-12"],
    ["2025-12", 1, "2026-01"],
    ["2025-03", 12, "2026-03"],
  ])("%s moved by %i is %s", (month, delta, expected) => {
    expect(shiftMonth(month, delta)).toBe(expected);
  });

  it.each([
    ["1111001", 4, true],
    ["1111001", 6, false],
    ["11111", 5, false],
    ["1111a01", 4, true],
  ])("mask %s, weekday %i off: %s", (mask, weekday, off) => {
    expect(isDayOff(mask, weekday)).toBe(off);
  });
});

describe("the task form", () => {
  it("sends what was typed, a blank end and no assignee as null", () => {
    const draft = { ...newDraft("2025-03-10"), title: " Walk ", until: "  ", reminderDays: "-2", assigneeId: "" };
    expect(taskOf(draft)).toEqual({
      id: null,
      title: " Walk ",
      type: "task",
      repeat: "none",
      date: "2025-03-10",
      until: null,
      nonWorking: false,
      reminderDays: -2,
      assigneeId: null,
      notes: "",
    });
  });

  it("reads a stored task back unchanged", () => {
    const task = {
      id: 4,
      title: "IPA",
      type: "submission",
      repeat: "monthly",
      date: "2025-01-31",
      until: "2025-12-31",
      nonWorking: true,
      reminderDays: 5,
      assigneeId: 2,
      notes: "n",
    };
    expect(taskOf(draftOf(task))).toEqual(task);
  });
});
