// The milestone window's texts: the form, whose texts go to the back end as
// typed, the claim sides, and how a claim's question is recognised.
import type { ItemChoice, Milestone } from "../../generated/bindings";

export interface MilestoneForm {
  no: string;
  description: string;
  itemId: string;
  plannedDate: string;
  achievedDate: string;
  evidence: string;
  evidenceRef: string;
}

export const newMilestoneForm = (no = ""): MilestoneForm => ({ no, description: "", itemId: "", plannedDate: "", achievedDate: "", evidence: "", evidenceRef: "" });

// The number a new milestone is offered: one past the highest number that
// ends in digits, in its prefix and width ("M-09" → "M-10"), or "M1" for
// the first.
export function nextMilestoneNo(taken: readonly string[]): string {
  let best: { prefix: string; n: number; width: number } | null = null;
  for (const no of taken) {
    const m = /^(.*?)(\d+)$/.exec(no.trim());
    if (!m) continue;
    const n = Number(m[2]);
    if (!best || n > best.n) best = { prefix: m[1], n, width: m[2].length };
  }
  if (!best) return "M1";
  return best.prefix + String(best.n + 1).padStart(best.width, "0");
}

export function milestoneFormOf(m: Milestone): MilestoneForm {
  return {
    no: m.no,
    description: m.description,
    itemId: m.itemId === null ? "" : String(m.itemId),
    plannedDate: m.plannedDate ?? "",
    achievedDate: m.achievedDate ?? "",
    evidence: m.evidence,
    evidenceRef: m.evidenceRef,
  };
}

// The record to save; the read-only figures are the back end's to fill.
export function milestoneOf(form: MilestoneForm, id: number | null): Milestone {
  return {
    id,
    no: form.no,
    description: form.description,
    itemId: form.itemId === "" ? null : Number(form.itemId),
    plannedDate: form.plannedDate === "" ? null : form.plannedDate,
    achievedDate: form.achievedDate === "" ? null : form.achievedDate,
    evidence: form.evidence,
    evidenceRef: form.evidenceRef,
    value: null,
    claimed: null,
    certified: null,
  };
}

const CONFIRM_PREFIX = "CONFIRM: ";
// The question of an answer that asks before going on, or null.
export function confirmQuestion(message: string): string | null {
  return message.startsWith(CONFIRM_PREFIX) ? message.slice(CONFIRM_PREFIX.length) : null;
}

// Items a milestone can pay: the BoQ's priced items, not its summaries, and
// the deleted ones milestones still link to, which keep naming them.
export const linkableItems = (items: readonly ItemChoice[]): ItemChoice[] => items.filter((i) => !i.isSummary || i.deleted);
