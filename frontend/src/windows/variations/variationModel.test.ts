import { describe, expect, it } from "vitest";
import type { VariationRow } from "../../generated/bindings";
import { allowedActions, headerFormOf, headerOf, lineFormOf, lineOf } from "./variationModel";

describe("variation moves", () => {
  it("offers only what the life cycle allows", () => {
    expect(allowedActions("draft")).toEqual(["submit", "delete"]);
    expect(allowedActions("pending")).toEqual(["withdraw", "approve", "reject"]);
    expect(allowedActions("approved")).toEqual(["reopen"]);
    expect(allowedActions("rejected")).toEqual(["reopen"]);
    expect(allowedActions("archived")).toEqual([]);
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
