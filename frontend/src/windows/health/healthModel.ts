// The health check window's rules without React: the versions offered for
// checking, the mark of a check and its counts.
import type { CheckRow, ScheduleRow } from "../../generated/bindings";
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

// The check that only informs (activities without cost loading) always
// passes; it is shown as information, not as a pass.
const INFORMING = new Set(["resources"]);

export const markOf = (c: Pick<CheckRow, "key" | "pass">): Mark => (INFORMING.has(c.key) ? "info" : c.pass ? "pass" : "fail");

// "Found" and "Of" of a check: an index (CPLI, and BEI with nothing due)
// counts nothing, so it shows no "0 of 0".
export function countsOf(c: Pick<CheckRow, "count" | "base">): [string, string] {
  return c.base === 0 ? ["—", "—"] : [String(c.count), String(c.base)];
}
