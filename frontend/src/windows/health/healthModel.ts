// The health check window's rules without React: the versions offered for
// checking and the pass mark of a check.
import type { ScheduleRow } from "../../generated/bindings";
import type { Mark } from "../../lib/labels";

export const NEWEST = "newest";

// "newest" first, then every listed version by its id, newest first as listed.
export function versionChoices(schedules: readonly ScheduleRow[]): { values: string[]; labels: Record<string, string> } {
  const values = [NEWEST, ...schedules.map((s) => String(s.id))];
  const labels: Record<string, string> = { [NEWEST]: "Newest version" };
  for (const s of schedules) {
    const name = s.name || s.sourceFile;
    labels[String(s.id)] = `Version ${s.version}${name ? ` — ${name}` : ""}${s.isBaseline ? " (baseline)" : ""}`;
  }
  return { values, labels };
}

export function scheduleIdOf(choice: string): number | null {
  return choice === NEWEST ? null : Number(choice);
}

export const markOf = (pass: boolean): Mark => (pass ? "pass" : "fail");
