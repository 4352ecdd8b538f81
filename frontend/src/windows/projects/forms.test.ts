import { describe, expect, it } from "vitest";
import type { ProjectDefaults, ProjectSummary } from "../../generated/bindings";
import { codeQuestion, defaultsFormOf, defaultsOf, holdingsText, moveEntry, projectFormOf, projectInputOf } from "./forms";

const builtIn: ProjectDefaults = {
  contractType: "remeasured",
  form: "",
  methodOfMeasurement: "",
  dlpDays: 365,
  retentionPct: "10",
  retentionLimitPct: "10",
  advancePct: "15",
  recoveryPct: "15",
  vatPct: "0",
  mosPct: "60",
  ipaDays: 7,
  ipcDays: 28,
  payDays: 121,
  cutoffRule: "month-end",
  cutoffDay: null,
  precedence: ["contract", "boq", "certificates", "cutoff", "baseline", "updates"],
};

describe("project form", () => {
  it("round-trips a project and turns blank dates into none", () => {
    const p = {
      id: 1,
      epsNodeId: 4,
      code: "P-1",
      name: "Quay",
      client: "",
      consultant: "",
      contractor: "",
      currency: "SAR",
      status: "active",
      contractType: "lumpsum",
      start: "2026-01-01",
      completion: null,
    } as ProjectSummary;
    const f = projectFormOf(p);
    expect(f.completion).toBe("");
    expect(projectInputOf(f)).toMatchObject({ epsNodeId: 4, start: "2026-01-01", completion: null, contractType: "lumpsum" });
    expect(projectInputOf({ ...f, start: "  " }).start).toBeNull();
  });
});

describe("defaults form", () => {
  it("round-trips the record, the absent cut-off day included", () => {
    expect(defaultsOf(defaultsFormOf(builtIn))).toEqual(builtIn);
    expect(defaultsOf({ ...defaultsFormOf(builtIn), cutoffRule: "day-n", cutoffDay: " 25 " })).toMatchObject({ cutoffRule: "day-n", cutoffDay: 25 });
  });

  it("sends a whole day count as its number", () => {
    expect(defaultsOf({ ...defaultsFormOf(builtIn), ipaDays: " 30 " }).ipaDays).toBe(30);
  });

  // Such a text once went as NaN, that is null, and came back as the argument reader's text.
  it.each(["", "12.5", "abc", "soon"])("refuses day text %j in words before sending", (text) => {
    expect(() => defaultsOf({ ...defaultsFormOf(builtIn), ipaDays: text })).toThrow("IPA days must be a whole number.");
  });
});

describe("moveEntry", () => {
  it.each([
    [1, -1, ["b", "a", "c"]],
    [1, 1, ["a", "c", "b"]],
    [0, -1, ["a", "b", "c"]],
    [2, 1, ["a", "b", "c"]],
  ] as const)("moves index %i by %i", (i, d, want) => {
    const list = ["a", "b", "c"];
    expect(moveEntry(list, i, d)).toEqual(want);
    expect(list).toEqual(["a", "b", "c"]);
  });
});

describe("what a project's deletion takes", () => {
  const none = {
    boqItems: 0,
    draftApplications: 0,
    submittedApplications: 0,
    certifiedApplications: 0,
    paidApplications: 0,
    scCertificates: 0,
    payments: 0,
    subcontracts: 0,
    needsCode: false,
  };
  it.each([
    ["nothing", none, null],
    ["one draft", { ...none, draftApplications: 1 }, "With it goes 1 payment application (1 draft)."],
    [
      "a running contract",
      { ...none, draftApplications: 1, submittedApplications: 1, paidApplications: 2, scCertificates: 1, payments: 3, subcontracts: 2, needsCode: true },
      "With it go 4 payment applications (1 draft, 1 submitted, 2 paid), 1 subcontract certificate, 3 payments and 2 subcontracts.",
    ],
    ["subcontracts alone", { ...none, subcontracts: 1 }, "With it goes 1 subcontract."],
    ["a BoQ alone", { ...none, boqItems: 1, needsCode: true }, "With it goes its BoQ of 1 item."],
    ["a BoQ and a draft", { ...none, boqItems: 120, draftApplications: 1, needsCode: true }, "With it go its BoQ of 120 items and 1 payment application (1 draft)."],
  ])("%s", (_, holdings, text) => {
    expect(holdingsText(holdings)).toBe(text);
  });
  it.each([
    ["an empty project", none, null],
    [
      "records but no application sent out",
      { ...none, boqItems: 3, draftApplications: 1, needsCode: true },
      "This project is not empty. Type its code, P-1, to delete it.",
    ],
    [
      "an application sent out",
      { ...none, submittedApplications: 1, needsCode: true },
      "Applications of this project have been sent out. Type its code, P-1, to delete it.",
    ],
  ])("asks for the code of %s", (_, holdings, text) => {
    expect(codeQuestion(holdings, "P-1")).toBe(text);
  });
});
