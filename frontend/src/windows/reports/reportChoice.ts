// What a report asks of the user before it is built, and the catalogue by
// group. Kept apart from the window so the rules are tested as they are.
import type { ReportDef, ReportKey, ReportParams } from "../../generated/bindings";

// The reports that read a cut-off date.
const CUTOFF_REPORTS: readonly ReportKey[] = ["ps_statement", "engineering", "cvr", "cost_report", "cost_category"];

export function asksCutoff(key: ReportKey): boolean {
  return CUTOFF_REPORTS.includes(key);
}

export interface Choice {
  periodId: number | null;
  cutoff: string;
  lang: "en" | "ar";
}

// The parameters a report reads; the others are left out.
export function paramsFor(def: ReportDef, choice: Choice): ReportParams {
  const params: ReportParams = { periodId: null, cutoff: null, lang: null };
  if (def.period) params.periodId = choice.periodId;
  if (asksCutoff(def.key as ReportKey) && choice.cutoff.trim() !== "") params.cutoff = choice.cutoff.trim();
  if (def.arabic && choice.lang === "ar") params.lang = "ar";
  return params;
}

export interface ReportGroup {
  name: string;
  reports: ReportDef[];
}

// Groups in the order they first appear; reports keep the catalogue's order.
export function groupReports(defs: ReportDef[]): ReportGroup[] {
  const groups: ReportGroup[] = [];
  for (const d of defs) {
    let g = groups.find((x) => x.name === d.group);
    if (!g) {
      g = { name: d.group, reports: [] };
      groups.push(g);
    }
    g.reports.push(d);
  }
  return groups;
}

// A file name from the report's title and project code, and the number of
// the application a certificate report reads, without characters that file
// systems refuse.
export function exportName(code: string, title: string, extension: string, no: number | null = null): string {
  const base = `${code.trim()} ${title}${no === null ? "" : ` No. ${no}`}`.trim().replace(/[\\/:*?"<>|]+/g, "-");
  return `${base || "Report"}.${extension}`;
}
