// The forensic comparison's choices and signs: an application by its number
// and cut-off, and a change shown with its sign and the direction it went.
import type { PeriodSummary } from "../../generated/bindings";
import { money } from "../../lib/decimalText";

export function applicationChoices(periods: readonly PeriodSummary[]): { values: string[]; labels: Record<string, string> } {
  const labels: Record<string, string> = { "": "Choose…" };
  for (const p of periods) labels[String(p.id)] = `No. ${p.no} (${p.cutoff})`;
  return { values: ["", ...periods.map((p) => String(p.id))], labels };
}

export function direction(change: string): "up" | "down" | "none" {
  const t = change.trim();
  if (t.startsWith("-")) return /[1-9]/.test(t) ? "down" : "none";
  return /[1-9]/.test(t) ? "up" : "none";
}

// A money change with its sign: +1,200.00, -50.00, 0.00.
export function signedMoney(change: string): string {
  const text = money(change);
  return direction(change) === "up" ? `+${text}` : text;
}

// A quantity change with its sign, as the back end wrote it otherwise.
export function signedQuantity(change: string): string {
  return direction(change) === "up" ? `+${change}` : change;
}
