// The project dialog and the admin preferences hold text boxes; these turn
// them into the records the back end takes, leaving every check to it but
// that a day count is a whole number (a JSON number cannot carry "soon").
import type { ProjectDefaults, ProjectHoldings, ProjectInput, ProjectSummary } from "../../generated/bindings";
import { optionalWholeOf, wholeOf } from "../../lib/fieldRules";
import { TERM_DAY_LABELS } from "../../lib/ui/TermsFields";

export type ProjectForm = Omit<ProjectInput, "start" | "completion"> & { start: string; completion: string };

export function newProjectForm(epsNodeId: number, currency: string): ProjectForm {
  return {
    epsNodeId,
    code: "",
    name: "",
    client: "",
    consultant: "",
    contractor: "",
    currency,
    status: "active",
    contractType: "remeasured",
    start: "",
    completion: "",
  };
}

export function projectFormOf(p: ProjectSummary): ProjectForm {
  return {
    epsNodeId: p.epsNodeId,
    code: p.code,
    name: p.name,
    client: p.client,
    consultant: p.consultant,
    contractor: p.contractor,
    currency: p.currency,
    status: p.status,
    contractType: p.contractType,
    start: p.start ?? "",
    completion: p.completion ?? "",
  };
}

// A blank date means no date.
export function projectInputOf(f: ProjectForm): ProjectInput {
  return { ...f, start: f.start.trim() || null, completion: f.completion.trim() || null };
}

// Moves one entry of an ordered list up (-1) or down (+1); the ends stay put.
export function moveEntry<T>(list: readonly T[], index: number, delta: -1 | 1): T[] {
  const to = index + delta;
  if (index < 0 || index >= list.length || to < 0 || to >= list.length) return [...list];
  const out = [...list];
  [out[index], out[to]] = [out[to], out[index]];
  return out;
}

export type DayKey = "dlpDays" | "ipaDays" | "ipcDays" | "payDays";
export const DAY_KEYS: DayKey[] = ["dlpDays", "ipaDays", "ipcDays", "payDays"];

// Day counts are edited as text; the cut-off day too, blank meaning none.
export type DefaultsForm = Omit<ProjectDefaults, DayKey | "cutoffDay"> & Record<DayKey, string> & { cutoffDay: string };

export function defaultsFormOf(d: ProjectDefaults): DefaultsForm {
  return {
    ...d,
    dlpDays: String(d.dlpDays),
    ipaDays: String(d.ipaDays),
    ipcDays: String(d.ipcDays),
    payDays: String(d.payDays),
    cutoffDay: d.cutoffDay === null ? "" : String(d.cutoffDay),
  };
}

export function defaultsOf(f: DefaultsForm): ProjectDefaults {
  return {
    ...f,
    dlpDays: wholeOf(TERM_DAY_LABELS.dlpDays, f.dlpDays),
    ipaDays: wholeOf(TERM_DAY_LABELS.ipaDays, f.ipaDays),
    ipcDays: wholeOf(TERM_DAY_LABELS.ipcDays, f.ipcDays),
    payDays: wholeOf(TERM_DAY_LABELS.payDays, f.payDays),
    cutoffDay: optionalWholeOf(TERM_DAY_LABELS.cutoffDay, f.cutoffDay),
  };
}

// What a project's deletion takes with it, as the question says it: its BoQ,
// its payment applications by status, subcontract certificates, payments and
// subcontracts; null when it holds none of them.
export function holdingsText(h: ProjectHoldings): string | null {
  const count = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;
  const statuses = (
    [
      [h.draftApplications, "draft"],
      [h.submittedApplications, "submitted"],
      [h.certifiedApplications, "certified"],
      [h.paidApplications, "paid"],
    ] as const
  )
    .filter(([n]) => n > 0)
    .map(([n, word]) => `${n} ${word}`);
  const applications = h.draftApplications + h.submittedApplications + h.certifiedApplications + h.paidApplications;
  // Each part with whether it names one thing, for "goes" or "go".
  const candidates: ([string, boolean] | null)[] = [
    h.boqItems > 0 ? [`its BoQ of ${count(h.boqItems, "item", "items")}`, true] : null,
    applications > 0 ? [`${count(applications, "payment application", "payment applications")} (${statuses.join(", ")})`, applications === 1] : null,
    h.scCertificates > 0 ? [count(h.scCertificates, "subcontract certificate", "subcontract certificates"), h.scCertificates === 1] : null,
    h.payments > 0 ? [count(h.payments, "payment", "payments"), h.payments === 1] : null,
    h.subcontracts > 0 ? [count(h.subcontracts, "subcontract", "subcontracts"), h.subcontracts === 1] : null,
  ];
  const parts = candidates.filter((p): p is [string, boolean] => p !== null);
  if (parts.length === 0) return null;
  const texts = parts.map(([text]) => text);
  const listed = texts.length === 1 ? texts[0] : `${texts.slice(0, -1).join(", ")} and ${texts[texts.length - 1]}`;
  const one = parts.length === 1 && parts[0][1];
  return `With it ${one ? "goes" : "go"} ${listed}.`;
}

// The question before a project that holds anything is deleted, which takes
// its code typed (the back end says whether it does); null for an empty one.
export function codeQuestion(h: ProjectHoldings, code: string): string | null {
  if (!h.needsCode) return null;
  const sentOut = h.submittedApplications + h.certifiedApplications + h.paidApplications > 0;
  return `${sentOut ? "Applications of this project have been sent out." : "This project is not empty."} Type its code, ${code}, to delete it.`;
}
