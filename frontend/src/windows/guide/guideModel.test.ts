import { describe, expect, it } from "vitest";
import { WINDOW_KEY_VALUES, type Access, type WindowKey } from "../../generated/bindings";
import { WORKFLOW_PHASE_LABELS } from "../../lib/labels";
import { checklistFor, tickedOf, todoFor, toggled } from "./guideModel";
import { WORKFLOW } from "./workflow";

// The built-in roles' windows: those they write, then those they only read.
const ROLES: Record<string, [WindowKey[], WindowKey[]]> = {
  estimator: [
    ["projects", "project_from_documents", "takeover", "codes", "tender", "rate_analysis", "quotations", "boq_pricing", "boq", "bills", "reports", "ask_ai"],
    ["role_checklist", "user_guide"],
  ],
  payment: [
    [
      "boq",
      "bills",
      "measurement",
      "attendance",
      "expenses",
      "valuation_basis",
      "ipc_calendar",
      "qs_calendar",
      "payment_applications",
      "milestone_payments",
      "engineering_bill",
      "ps_sums",
      "payment_log",
      "subcontractors",
      "variations",
      "dashboard",
      "reports",
    ],
    ["projects", "role_checklist", "user_guide"],
  ],
  subcon: [
    ["measurement", "subcontractors", "reports"],
    ["projects", "payment_applications", "role_checklist", "user_guide"],
  ],
  cost: [
    ["boq", "expenses", "dashboard", "cvr", "curves", "cost_report", "thresholds"],
    ["projects", "payment_applications", "role_checklist", "user_guide"],
  ],
  site: [
    ["measurement", "attendance", "expenses"],
    ["projects", "role_checklist", "user_guide"],
  ],
};

const accessOf =
  (role: string) =>
  (key: WindowKey): Access => {
    const [writes, reads] = ROLES[role];
    return writes.includes(key) ? "write" : reads.includes(key) ? "read" : "none";
  };

describe("the checklist's order", () => {
  it.each([
    [
      "estimator",
      [
        ["Set up", ["projects", "project_from_documents", "takeover", "codes"]],
        ["Pre-contract", ["bills", "boq", "rate_analysis", "quotations", "boq_pricing", "tender"]],
        ["Contract", ["ask_ai"]],
        ["Close-out", ["reports"]],
      ],
    ],
    [
      "payment",
      [
        ["Set up", ["projects"]],
        ["Pre-contract", ["bills", "boq"]],
        ["Contract", ["ipc_calendar", "valuation_basis"]],
        ["Measure", ["measurement", "attendance", "expenses"]],
        ["Value & certify", ["qs_calendar", "payment_applications", "milestone_payments", "engineering_bill", "ps_sums", "subcontractors", "payment_log"]],
        ["Control", ["variations", "dashboard"]],
        ["Close-out", ["reports"]],
      ],
    ],
    [
      "subcon",
      [
        ["Set up", ["projects"]],
        ["Measure", ["measurement"]],
        ["Value & certify", ["payment_applications", "subcontractors"]],
        ["Close-out", ["reports"]],
      ],
    ],
    [
      "cost",
      [
        ["Set up", ["projects"]],
        ["Pre-contract", ["boq"]],
        ["Measure", ["expenses"]],
        ["Value & certify", ["payment_applications"]],
        ["Control", ["thresholds", "cvr", "cost_report", "curves", "dashboard"]],
      ],
    ],
    [
      "site",
      [
        ["Set up", ["projects"]],
        ["Measure", ["measurement", "attendance", "expenses"]],
      ],
    ],
  ])("lists the %s's windows phase by phase, in the order the work is done", (role, expected) => {
    const phases = checklistFor(accessOf(role));
    expect(phases.map((p) => [WORKFLOW_PHASE_LABELS[p.phase], p.steps.map((s) => s.window)])).toEqual(expected);
  });

  const everything = { canWrite: () => true, reports: ["final_account"] };
  it("asks one who may only read for no change", () => {
    const projects = WORKFLOW.find((s) => s.window === "projects")!;
    expect(todoFor(projects, "read", everything)).toBe("Find your project in the EPS and open it.");
    expect(todoFor(projects, "write", everything)).toBe(projects.todo);
    const cvr = WORKFLOW.find((s) => s.window === "cvr")!;
    expect(todoFor(cvr, "read", everything)).toBe(cvr.todo);
  });

  // The estimator's report list holds no final account, and the payment QS
  // may not save the contract's terms.
  it.each([
    ["reports", "write", everything, "Print the final account statement, and any other report, as PDF or workbook."],
    ["reports", "write", { canWrite: () => true, reports: ["boq", "tender"] }, "Print the reports of your work as PDF or workbook."],
    ["ipc_calendar", "write", everything, "Set the payment terms and cut-off dates, then follow each application's due dates."],
    [
      "ipc_calendar",
      "write",
      { canWrite: (k: WindowKey) => k !== "projects", reports: [] },
      "Follow each application's due dates under the contract's payment terms and cut-off dates.",
    ],
  ] as const)("names for %s only what the user can reach (%#)", (key, access, reach, line) => {
    expect(
      todoFor(
        WORKFLOW.find((s) => s.window === key)!,
        access,
        reach,
      ),
    ).toBe(line);
  });

  it("holds every window once but the checklist and the guide", () => {
    const keys = WORKFLOW.map((s) => s.window);
    expect([...keys].sort()).toEqual(WINDOW_KEY_VALUES.filter((k) => k !== "role_checklist" && k !== "user_guide").sort());
  });
});

describe("the checklist's ticks", () => {
  it.each([
    [undefined, []],
    ["", []],
    ["not json", []],
    ['{"boq":true}', []],
    ['["boq", 3, "bills"]', ["boq", "bills"]],
  ])("%s reads as %j", (text, ticked) => {
    expect(tickedOf(text)).toEqual(ticked);
  });

  it("ticks and unticks one window", () => {
    expect(toggled(["boq"], "bills")).toEqual(["boq", "bills"]);
    expect(toggled(["boq", "bills"], "boq")).toEqual(["bills"]);
  });
});
