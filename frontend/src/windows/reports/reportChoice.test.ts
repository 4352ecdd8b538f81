import { describe, expect, it } from "vitest";
import type { ReportDef } from "../../generated/bindings";
import { exportName, groupReports, paramsFor } from "./reportChoice";

const def = (key: string, group: string, flags: Partial<ReportDef> = {}): ReportDef => ({
  key,
  title: key,
  group,
  module: "boq",
  period: false,
  arabic: false,
  landscape: false,
  ...flags,
});

describe("report parameters", () => {
  const choice = { periodId: 7, cutoff: " 2026-01-31 ", lang: "ar" as const };
  it.each([
    ["boq", {}, { periodId: null, cutoff: null, lang: null }],
    ["ipc", { period: true, arabic: true }, { periodId: 7, cutoff: null, lang: "ar" }],
    ["ipc_items", { period: true }, { periodId: 7, cutoff: null, lang: null }],
    ["cvr", {}, { periodId: null, cutoff: "2026-01-31", lang: null }],
  ] as const)("%s reads only what it uses", (key, flags, want) => {
    expect(paramsFor(def(key, "G", flags), choice)).toEqual(want);
  });

  it("sends no cut-off when none is typed", () => {
    expect(paramsFor(def("cvr", "G"), { ...choice, cutoff: "  " }).cutoff).toBeNull();
  });
});

describe("report groups", () => {
  it("keeps the catalogue's order within and between groups", () => {
    const groups = groupReports([def("a", "BOQ"), def("b", "Payment"), def("c", "BOQ")]);
    expect(groups.map((g) => [g.name, g.reports.map((r) => r.key)])).toEqual([
      ["BOQ", ["a", "c"]],
      ["Payment", ["b"]],
    ]);
  });
});

describe("export names", () => {
  it.each<[string, string, string, number | null, string]>([
    ["P1", "IPA / IPC calendar", "pdf", null, "P1 IPA - IPC calendar.pdf"],
    ["", "Bill of quantities", "xlsx", null, "Bill of quantities.xlsx"],
    [" ", "", "pdf", null, "Report.pdf"],
    // a certificate report carries the number of its application
    ["P1", "Interim payment certificate", "pdf", 4, "P1 Interim payment certificate No. 4.pdf"],
  ])("%s %s", (code, title, ext, no, name) => {
    expect(exportName(code, title, ext, no)).toBe(name);
  });
});
