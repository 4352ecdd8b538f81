import { describe, expect, it } from "vitest";
import type { AttendanceMonth } from "../../generated/bindings";
import { daysOf, deletedPositionValues, gridRows, monthsWaiting, otherMonths, pendingEdits, shiftMonth, waitingText, withoutUnchanged } from "./attendanceModel";

const month: AttendanceMonth = {
  positions: [{ id: 1, title: "Foreman", unit: "day", rate: "10", itemId: null }],
  staff: [{ id: 5, name: "Ali", idNo: "", positionId: 1, start: null, end: null }],
  units: { "5": { "2025-02-03": "1" }, "9": { "2025-02-04": "2" } },
  values: { "1": "30.00" },
  deletedStaff: [],
  deletedPositions: [],
};

describe("the month grid", () => {
  it("moves across year ends and knows a month's days", () => {
    expect(shiftMonth("2025-12", 1)).toBe("2026-01");
    expect(shiftMonth("2025-01", -1)).toBe("2024-12");
    expect(daysOf("2024-02")).toHaveLength(29);
    expect(daysOf("2025-02").at(-1)).toBe("2025-02-28");
  });

  it("keeps deleted staff with units as read-only rows, and names what was deleted", () => {
    expect(gridRows(month).map((r) => [r.staffId, r.deleted])).toEqual([
      [5, false],
      [9, true],
    ]);
    const gone: AttendanceMonth = {
      ...month,
      values: { "1": "30.00", "2": "40.00", "3": "1.00" },
      deletedStaff: [{ id: 9, name: "Omar", idNo: "", positionId: 2, start: null, end: null }],
      deletedPositions: [{ id: 2, title: "Driver", unit: "day", rate: "20", itemId: null }],
    };
    expect(gridRows(gone).map((r) => [r.name, r.positionId])).toEqual([
      ["Ali", 1],
      ["Omar (deleted)", 2],
    ]);
    // A row the month does not name still shows no id.
    expect(deletedPositionValues(gone)).toEqual([
      { key: "2", title: "Driver (deleted)", value: "40.00" },
      { key: "3", title: "A position (deleted)", value: "1.00" },
    ]);
    expect(gridRows(month)[1].name).toBe("A staff member (deleted)");
  });

  it("sends only the cells that changed: blank clears, zero is recorded", () => {
    const rows = gridRows(month);
    const typed = { "5|2025-02-03": " 1 ", "5|2025-02-05": "0", "5|2025-02-06": "", "9|2025-02-04": "7" };
    expect(pendingEdits(month, typed, rows, daysOf("2025-02"))).toEqual([{ staffId: 5, date: "2025-02-05", units: "0" }]);
    expect(pendingEdits(month, { "5|2025-02-03": "" }, rows, daysOf("2025-02"))).toEqual([{ staffId: 5, date: "2025-02-03", units: "" }]);
  });

  it("keeps typed cells across months, dropping on leaving only those that say what is stored", () => {
    const typed = { "5|2025-02-03": "1", "5|2025-02-04": "3", "5|2025-01-31": "2", "5|2025-03-01": "", "5|2024-02-01": "1" };
    const left = withoutUnchanged(month, typed, "2025-02");
    expect(left).toEqual({ "5|2025-02-04": "3", "5|2025-01-31": "2", "5|2025-03-01": "", "5|2024-02-01": "1" });
    expect(Object.keys(otherMonths(left, "2025-02"))).toEqual(["5|2025-01-31", "5|2025-03-01", "5|2024-02-01"]);
    const waiting = monthsWaiting(left, "2025-03");
    expect(waiting).toEqual([
      { month: "2024-02", cells: 1 },
      { month: "2025-01", cells: 1 },
      { month: "2025-02", cells: 1 },
    ]);
    expect(waitingText(waiting.slice(1, 2))).toBe("Not saved yet in 2025-01 (1 cell): go back to that month and save.");
    expect(
      waitingText([
        { month: "2025-01", cells: 2 },
        { month: "2025-02", cells: 1 },
      ]),
    ).toBe("Not saved yet in 2025-01 (2 cells), 2025-02 (1 cell): go back to each month and save.");
  });
});
