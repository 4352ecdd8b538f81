import { describe, expect, it } from "vitest";
import type { FindingSeverity, ImportFinding, ImportPreview } from "../../../generated/bindings";
import { assistantReady, asksForAssistant, billLines, billTarget, saveBlocked } from "./ImportPreviewDialog";
import { previewRowLines } from "./previewRows";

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
  const empty: ImportPreview = {
    rows: [],
    bills: [],
    findings: [{ severity: "bad", area: "PDF", text: "No BOQ items were recognised in 2 page(s).", fix: "" }],
    rowsRead: null,
  };
  const one: ImportPreview = { rows: [row], bills: [], findings: [], rowsRead: null };
  const cases: [string, ImportPreview, boolean, boolean][] = [
    ["/in/boq.pdf", empty, true, true],
    ["/in/BOQ.PDF", empty, true, true],
    ["/in/boq.pdf", empty, false, false],
    ["/in/boq.pdf", one, true, false],
    ["/in/boq.xlsx", empty, true, false],
    ["/in/pdf", empty, true, false],
  ];
  it.each(cases)("%s (assistant ready: %j)", (path, preview, ready, want) => {
    expect(asksForAssistant(path, preview, ready)).toBe(want);
  });
});

describe("whether the assistant is ready to read a file", () => {
  const cases: [unknown, boolean][] = [
    [{ enabled: true, hasKey: true, consent: false }, true],
    [{ enabled: false, hasKey: true }, false],
    [{ enabled: true, hasKey: false }, false],
    [{ enabled: "true", hasKey: true }, false],
    [null, false],
    ["enabled", false],
  ];
  it.each(cases)("%j", (settings, want) => {
    expect(assistantReady(settings)).toBe(want);
  });
});

describe("the bills table of a preview", () => {
  const row = (billNo: string | null) => ({
    billNo,
    ref: "1",
    description: "Item",
    unit: "m",
    qty: "1",
    rate: "2",
    remarks: "",
    isSubItem: false,
    isSummary: false,
  });
  const bill = (no: string, stated: string) => ({ no, name: `Bill ${no}`, items: 1, computed: "2.00", stated });
  const cases: [string, ImportPreview, string[]][] = [
    ["an amount column of formulas without results", { rows: [row("1")], bills: [bill("1", "")], findings: [], rowsRead: null }, ["Bill 1|1|2.00|—"]],
    [
      "rows of bills the preview does not list, counted under their numbers",
      { rows: [row("1"), row(" 1 "), row("2"), row("b3"), row("B3"), row(null)], bills: [], findings: [], rowsRead: null },
      ["Bill 1|2|—|—", "Bill 2|1|—|—", "Bill b3|2|—|—"],
    ],
    [
      "a listed bill matched without regard to case or blanks",
      { rows: [row(" a "), row("A")], bills: [bill("A", "2.00")], findings: [], rowsRead: null },
      ["Bill A|1|2.00|2.00"],
    ],
  ];
  it.each(cases)("%s", (_name, preview, want) => {
    expect(billLines(preview).map((b) => `${b.name}|${b.items}|${b.computed ?? "—"}|${b.stated ?? "—"}`)).toEqual(want);
  });
});

describe("whether a preview may be saved", () => {
  const finding = (severity: FindingSeverity, area: string): ImportFinding => ({
    severity,
    area,
    text: "Formula without a stored result, so its value cannot be read.",
    fix: "Open the workbook in a spreadsheet program and save it, so the results are stored.",
  });
  const preview = (...findings: ImportFinding[]): ImportPreview => ({ rows: [], bills: [], findings, rowsRead: null });
  const cases: [string, ImportPreview, string | null][] = [
    ["no findings", preview(), null],
    ["a text cell's warning", preview(finding("warning", "Bill 1 cell B4")), null],
    [
      "a figure saved without its result",
      preview(finding("warning", "Bill 1 cell B4"), finding("bad", "Bill 2 cell D7")),
      "Bill 2 cell D7: Formula without a stored result, so its value cannot be read. Open the workbook in a spreadsheet program and save it, so the results are stored.",
    ],
  ];
  it.each(cases)("%s", (_, p, want) => {
    expect(saveBlocked(p)).toBe(want);
  });
});

describe("the rows table of a preview", () => {
  const row = (ref: string, isSummary = false) => ({ billNo: "1", ref, description: ref, unit: "m", qty: "1", rate: "2", remarks: "", isSubItem: false, isSummary });
  const finding = (area: string) => ({ severity: "warning" as const, area, text: `At ${area}.`, fix: "" });
  const findings = [finding("BOQ cell F3"), finding("BOQ row 3"), finding("BOQ")];
  const read = (area: string, amount: string, at: number[]) => ({ area, amount, findings: at });
  it("puts each finding beside its row and names headings", () => {
    const preview: ImportPreview = {
      rows: [row("A", true), row("A.1")],
      bills: [],
      findings,
      rowsRead: [read("BOQ row 2", "", []), read("BOQ row 3", "1,200.00", [0, 1, 7])],
    };
    const lines = previewRowLines(preview);
    expect(lines.map((l) => [l.area, l.kind, l.amount])).toEqual([
      ["BOQ row 2", "Heading", ""],
      ["BOQ row 3", "Item", "1,200.00"],
    ]);
    // An index that points at no finding is left out.
    expect(lines[1].findings.map((f) => f.area)).toEqual(["BOQ cell F3", "BOQ row 3"]);
  });
  it("shows the rows without places when the reading gave none, or not one a row", () => {
    for (const rowsRead of [null, [read("BOQ row 2", "5", [0])]]) {
      const lines = previewRowLines({ rows: [row("A"), row("B")], bills: [], findings, rowsRead });
      expect(lines.map((l) => [l.ref, l.area, l.findings.length])).toEqual([
        ["A", "", 0],
        ["B", "", 0],
      ]);
    }
  });
});
