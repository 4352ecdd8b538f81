import { describe, expect, it } from "vitest";
import type { ImportPreview } from "../../../generated/bindings";
import { asksForAssistant, billTarget } from "./ImportPreviewDialog";

describe("where a previewed bill goes", () => {
  const cases: [string, string[], string][] = [
    ["B2", ["1", "b2"], "adds to bill B2"],
    ["b2", ["B2"], "adds to bill b2"],
    ["B3", ["B2"], "new bill"],
    ["", [], "new bill"],
    [" B2", ["B2"], "new bill"],
  ];
  it.each(cases)("%j against %j", (no, existing, want) => {
    expect(billTarget(no, existing)).toBe(want);
  });
});

describe("when the assistant is offered instead of the preview", () => {
  const row = { billNo: null, ref: "1", description: "Item", unit: "m", qty: "1", rate: "2", remarks: "", isSubItem: false, isSummary: false };
  const empty: ImportPreview = { rows: [], bills: [], findings: [{ severity: "bad", area: "PDF", text: "No BOQ items were recognised in 2 page(s).", fix: "" }] };
  const one: ImportPreview = { rows: [row], bills: [], findings: [] };
  const cases: [string, ImportPreview, boolean][] = [
    ["/in/boq.pdf", empty, true],
    ["/in/BOQ.PDF", empty, true],
    ["/in/boq.pdf", one, false],
    ["/in/boq.xlsx", empty, false],
    ["/in/pdf", empty, false],
  ];
  it.each(cases)("%s", (path, preview, want) => {
    expect(asksForAssistant(path, preview)).toBe(want);
  });
});
