import { describe, expect, it } from "vitest";
import { confirmQuestion, milestoneFormOf, milestoneOf, newMilestoneForm, nextMilestoneNo } from "./milestoneForms";

describe("milestone form", () => {
  it.each([
    [[], "M1"],
    [["M1", "M2"], "M3"],
    [["MS-09", "MS-02", "Roof"], "MS-10"],
    [["A7", "B12"], "B13"],
    [["Handover"], "M1"],
  ] as [string[], string][])("after %j proposes %s", (taken, next) => {
    expect(nextMilestoneNo(taken)).toBe(next);
  });

  it("sends empty dates and no item as null and the texts as typed", () => {
    const form = { ...newMilestoneForm(), no: " M1 ", evidenceRef: " EV " };
    expect(milestoneOf(form, null)).toEqual({
      id: null,
      no: " M1 ",
      description: "",
      itemId: null,
      plannedDate: null,
      achievedDate: null,
      evidence: "",
      evidenceRef: " EV ",
      value: null,
      claimed: null,
      certified: null,
    });
    expect(milestoneOf({ ...form, itemId: "12", plannedDate: "2025-01-15" }, 4)).toMatchObject({ id: 4, itemId: 12, plannedDate: "2025-01-15" });
  });
  it("reads a listed milestone back", () => {
    const m = milestoneOf({ ...newMilestoneForm(), no: "M2", itemId: "3", achievedDate: "2025-02-01" }, 9);
    expect(milestoneFormOf(m)).toMatchObject({ no: "M2", itemId: "3", plannedDate: "", achievedDate: "2025-02-01" });
  });
  it("recognises a question", () => {
    expect(confirmQuestion("CONFIRM: Claim it anyway?")).toBe("Claim it anyway?");
    expect(confirmQuestion("There is no draft application to claim in.")).toBeNull();
  });
});
