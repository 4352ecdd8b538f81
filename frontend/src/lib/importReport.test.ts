import { describe, expect, it } from "vitest";
import { readReport } from "./importReport";

const finding = { area: "Contract", fix: "Check them.", severity: "warn", text: "Not applied." };

describe("readReport", () => {
  it("reads each kind by its own shape and anything else as unreadable", () => {
    const docs = {
      activities: 5,
      findings: [finding],
      items: 3,
      particulars: [{ applied: true, label: "Retention", page: 2, snippet: "Retention 5%", value: "5" }],
      projectId: 7,
      reconciliation: [{ bill: "1 Earthworks", boq: "10.00", schedule: null, summary: "12.00" }],
    };
    expect(readReport({ kind: "documents", createdAt: "", json: JSON.stringify(docs) })).toEqual({
      kind: "documents",
      contractGiven: true,
      findings: [{ severity: "warn", area: "Contract", text: "Not applied.", fix: "Check them." }],
      particulars: [{ label: "Retention", value: "5", page: 2, snippet: "Retention 5%", applied: true }],
      reconciliation: [{ bill: "1 Earthworks", boq: "10.00", schedule: null, summary: "12.00" }],
      items: 3,
      activities: 5,
    });
    // A run given no contract says so; any other value reads as given.
    for (const [given, read] of [
      [false, false],
      [true, true],
      ["false", true],
    ])
      expect(readReport({ kind: "documents", createdAt: "", json: JSON.stringify({ contractGiven: given }) })).toMatchObject({ contractGiven: read });
    const takeover = { certificates: 2, costs: 0, findings: [], payments: 1, subcontractors: 4, variations: 3 };
    expect(readReport({ kind: "takeover", createdAt: "", json: JSON.stringify(takeover) })).toEqual({
      kind: "takeover",
      findings: [],
      counts: [
        { label: "certificates", count: 2 },
        { label: "payments", count: 1 },
        { label: "variations", count: 3 },
        { label: "costs", count: 0 },
        { label: "subcontractors", count: 4 },
      ],
    });
    for (const [kind, json] of [
      ["documents", "{not json"],
      ["documents", "[]"],
      ["other", "{}"],
    ])
      expect(readReport({ kind, createdAt: "", json })).toEqual({ kind: "unreadable" });
  });

  it("reads missing or mistyped members as empty", () => {
    const r = readReport({ kind: "documents", createdAt: "", json: JSON.stringify({ findings: [null, { severity: 3 }], particulars: "x", items: "4" }) });
    expect(r).toEqual({
      kind: "documents",
      contractGiven: true,
      findings: [{ severity: "", area: "", text: "", fix: "" }],
      particulars: [],
      reconciliation: [],
      items: 0,
      activities: 0,
    });
  });
});
