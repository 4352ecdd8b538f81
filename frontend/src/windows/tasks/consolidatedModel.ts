// The consolidated rows in runs of one project, as the back end lists them
// (a project listed twice shows twice).
import type { ConsolidatedRow } from "../../generated/bindings";

export interface ProjectGroup {
  project: string;
  rows: ConsolidatedRow[];
}

export function groupByProject(rows: readonly ConsolidatedRow[]): ProjectGroup[] {
  const out: ProjectGroup[] = [];
  for (const r of rows) {
    const last = out[out.length - 1];
    if (last && last.project === r.project) last.rows.push(r);
    else out.push({ project: r.project, rows: [r] });
  }
  return out;
}
