import { describe, expect, it } from "vitest";
import type { ItemRow, VariationRow } from "../../generated/bindings";
import { allowedActions, headerFormOf, headerOf, integratedText, lineFormOf, lineOf, nextVoRef, withItem } from "./variationModel";

describe("variation moves", () => {
  it("offers only what the life cycle allows", () => {
    expect(allowedActions("draft")).toEqual(["submit", "delete"]);
    expect(allowedActions("pending")).toEqual(["withdraw", "approve", "reject"]);
    expect(allowedActions("approved")).toEqual(["reopen"]);
    expect(allowedActions("rejected")).toEqual(["reopen"]);
    expect(allowedActions("archived")).toEqual([]);
  });
});

describe("nextVoRef", () => {
  it.each([
    [[], "VO-001"],
    [["VO-001", "VO-002"], "VO-003"],
    // the highest number wins, whatever the order, and keeps its digits
    [["VO-009", "VO-003"], "VO-010"],
    [["VO-999"], "VO-1000"],
    [["VO-7", " VO-12 "], "VO-13"],
    // a reference without a number at its end is passed over
    [["Extra works", "CO/04"], "CO/05"],
    [["Extra works"], "VO-001"],
  ])("after %j offers %s", (refs, next) => {
    expect(nextVoRef(refs)).toBe(next);
  });
});

describe("variation forms", () => {
  it("sends a bill only for integration in the same bill", () => {
    const row = { id: 4, ref: "VO-1", title: "T", reason: "", date: "2026-03-01", integration: "same", billId: 7 } as VariationRow;
    const form = headerFormOf(row);
    expect(headerOf(form, 4)).toMatchObject({ id: 4, integration: "same", billId: 7 });
    expect(headerOf({ ...form, integration: "separate" }, 4).billId).toBeNull();
  });

  it("keeps typed numbers as text and an empty item as none", () => {
    const line = lineOf({ ...lineFormOf(null), qty: "1,250.50", rate: "-3" }, null);
    expect(line).toMatchObject({ id: null, boqItemId: null, qty: "1,250.50", rate: "-3", mode: "add", amount: "0" });
  });
});

describe("a line's BoQ item", () => {
  const wall = { id: 3, description: "Blockwork", unit: "m2", qty: "120", rate: "85.5" } as ItemRow;
  const slab = { id: 4, description: "Slab", unit: "m3", qty: "40", rate: "310" } as ItemRow;
  const blank = lineFormOf(null);
  it.each([
    { name: "fills an empty line", form: blank, item: wall, before: null, got: ["3", "Blockwork", "m2", "120", "85.5"] },
    { name: "keeps what was typed", form: { ...blank, description: "Extra wall", qty: "7" }, item: wall, before: null, got: ["3", "Extra wall", "m2", "7", "85.5"] },
    { name: "replaces the item chosen before", form: withItem(blank, wall, null), item: slab, before: wall, got: ["4", "Slab", "m3", "40", "310"] },
    {
      name: "keeps a change made after the first item",
      form: { ...withItem(blank, wall, null), rate: "90" },
      item: slab,
      before: wall,
      got: ["4", "Slab", "m3", "40", "90"],
    },
    {
      name: "leaves the fields when the item is taken away",
      form: withItem(blank, wall, null),
      item: null,
      before: wall,
      got: ["", "Blockwork", "m2", "120", "85.5"],
    },
  ])("$name", ({ form, item, before, got }) => {
    const f = withItem(form, item, before);
    expect([f.boqItemId, f.description, f.unit, f.qty, f.rate]).toEqual(got);
  });
});

describe("integratedText", () => {
  it.each([
    [false, 0, "No"],
    [true, 0, "Yes"],
    [true, 1, "Yes (1 item deleted from the BoQ)"],
    [true, 2, "Yes (2 items deleted from the BoQ)"],
  ])("%s %i", (integrated, createdDeleted, text) => expect(integratedText({ integrated, createdDeleted } as VariationRow)).toBe(text));
});
