import { describe, expect, it } from "vitest";
import { deliverableFormOf, deliverableOf, newDeliverableForm, stageOf } from "./engForms";

describe("engineering forms", () => {
  it("sends a new stage with every read-only field well formed", () => {
    expect(stageOf({ name: "Concept", sharePct: "10" }, null)).toEqual({
      id: null,
      name: "Concept",
      sharePct: "10",
      boqItemId: null,
      amount: "0.00",
      progressPct: "0",
      earned: "0.00",
      claimedInIpc: false,
      deliverables: [],
    });
  });

  it("turns blank dates and overrides into none and keeps the rest as typed", () => {
    const form = { ...newDeliverableForm(), name: " Drawings ", weight: "1,5", submitted: "2025-02-01", earnedOverridePct: "  " };
    const row = deliverableOf(form, 7, null);
    expect(row).toMatchObject({ id: null, stageId: 7, name: " Drawings ", weight: "1,5", planned: null, submitted: "2025-02-01", earnedOverridePct: null });
    expect(deliverableFormOf({ ...row, id: 3 })).toEqual({ ...form, earnedOverridePct: "" });
  });
});
