// The forms of the engineering bill window and the records they send: texts
// go out exactly as typed, the read-only figures as the view gave them.
import type { DeliverableRow, StageRow } from "../../generated/bindings";

export interface StageForm {
  name: string;
  sharePct: string;
}

export const newStageForm = (): StageForm => ({ name: "", sharePct: "" });
export const stageFormOf = (s: StageRow): StageForm => ({ name: s.name, sharePct: s.sharePct });

// Only the id, name and share are stored; the rest must merely be well formed.
export function stageOf(form: StageForm, stage: StageRow | null): StageRow {
  return {
    id: stage?.id ?? null,
    name: form.name,
    sharePct: form.sharePct,
    boqItemId: stage?.boqItemId ?? null,
    amount: stage?.amount ?? "0.00",
    progressPct: stage?.progressPct ?? "0",
    earned: stage?.earned ?? "0.00",
    claimedInIpc: stage?.claimedInIpc ?? false,
    deliverables: stage?.deliverables ?? [],
  };
}

export interface DeliverableForm {
  name: string;
  weight: string;
  planned: string;
  submitted: string;
  approved: string;
  earnedOverridePct: string;
  transmittalRef: string;
}

export const newDeliverableForm = (): DeliverableForm => ({
  name: "",
  weight: "1",
  planned: "",
  submitted: "",
  approved: "",
  earnedOverridePct: "",
  transmittalRef: "",
});

export const deliverableFormOf = (d: DeliverableRow): DeliverableForm => ({
  name: d.name,
  weight: d.weight,
  planned: d.planned ?? "",
  submitted: d.submitted ?? "",
  approved: d.approved ?? "",
  earnedOverridePct: d.earnedOverridePct ?? "",
  transmittalRef: d.transmittalRef,
});

const orNull = (text: string) => (text.trim() === "" ? null : text);

export function deliverableOf(form: DeliverableForm, stageId: number, row: DeliverableRow | null): DeliverableRow {
  return {
    id: row?.id ?? null,
    stageId,
    name: form.name,
    weight: form.weight,
    planned: orNull(form.planned),
    submitted: orNull(form.submitted),
    approved: orNull(form.approved),
    earnedOverridePct: orNull(form.earnedOverridePct),
    transmittalRef: form.transmittalRef,
    status: row?.status ?? "open",
    earnedPct: row?.earnedPct ?? "0",
  };
}
