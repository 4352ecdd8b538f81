// The texts of the project-file dialog that are built from its answers.
import type { CvzInfo, MergeReport } from "../../generated/bindings";

// "2026-01-02T03:04:05+00:00" → "2026-01-02 03:04".
export function shortTime(stamp: string): string {
  return stamp.slice(0, 16).replace("T", " ");
}

export function fileSummary(info: CvzInfo): string {
  return `${info.items} BOQ items, ${info.periods} payment applications · exported ${shortTime(info.exportedAt)} by ${info.exportedBy} (version ${info.appVersion})`;
}

export function reportLine(r: MergeReport): string {
  const kept = r.lockedSkipped !== 0 ? `, ${r.lockedSkipped} kept (certified or paid)` : "";
  return `${r.inserted} added, ${r.updated} updated, ${r.unchanged} unchanged${kept}.`;
}

// The code a new project starts with: the file's, or with "-2" when this
// workspace already has the project.
export function proposedCode(info: CvzInfo): string {
  return info.matchingProject !== null ? `${info.code}-2` : info.code;
}
