// The dialogs of the engineering bill window: a stage's name and share, and
// one deliverable with its dates, weight and earned percentage set by hand.
import { saveDeliverable, saveStage, type DeliverableRow, type StageRow } from "../../generated/bindings";
import { changeValue, type ChangeOutcome } from "../../lib/projectVersion";
import { DateField, DecimalField, Field } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { useSubmit } from "../../lib/useSubmit";
import { useTypedForm } from "../../lib/useTypedForm";
import { deliverableFormOf, deliverableOf, newDeliverableForm, newStageForm, stageFormOf, stageOf, type DeliverableForm, type StageForm } from "./engForms";

type Change = (run: (version: number) => Promise<number>) => Promise<ChangeOutcome<number>>;

export function StageDialog(props: {
  projectId: number;
  stage: StageRow | null;
  change: Change;
  notice: string | null;
  onSaved: (id: number) => void;
  onClose: () => void;
}) {
  const { stage } = props;
  // Read again while open, the fields not typed over follow the stage as stored.
  const { form, set } = useTypedForm<StageForm>(stage ? stageFormOf(stage) : newStageForm());
  const s = useSubmit({ leaves: true });
  const submit = () => {
    const record = stageOf(form, stage);
    void s.run(async () => {
      props.onSaved(changeValue(await props.change((version) => saveStage({ projectId: props.projectId, version, stage: record }))));
    });
  };
  return (
    <FormDialog
      keepsTyped
      title={stage ? "Edit stage" : "New stage"}
      testId="stage-dialog"
      action={stage ? "Save" : "Add stage"}
      busy={s.busy}
      notice={props.notice}
      error={s.error}
      onSubmit={submit}
      onClose={props.onClose}
    >
      <div className="form-grid">
        <Field label="Name" value={form.name} onChange={set("name")} />
        <DecimalField label="Share" unit="%" value={form.sharePct} onChange={set("sharePct")} />
      </div>
    </FormDialog>
  );
}

export function DeliverableDialog(props: {
  stageId: number;
  deliverable: DeliverableRow | null;
  change: Change;
  notice: string | null;
  onSaved: (id: number) => void;
  onClose: () => void;
}) {
  const { deliverable } = props;
  const { form, set } = useTypedForm<DeliverableForm>(deliverable ? deliverableFormOf(deliverable) : newDeliverableForm());
  const s = useSubmit({ leaves: true });
  const submit = () => {
    const record = deliverableOf(form, props.stageId, deliverable);
    void s.run(async () => {
      props.onSaved(changeValue(await props.change((version) => saveDeliverable({ version, deliverable: record }))));
    });
  };
  return (
    <FormDialog
      keepsTyped
      title={deliverable ? "Edit deliverable" : "New deliverable"}
      testId="deliverable-dialog"
      width={560}
      action={deliverable ? "Save" : "Add deliverable"}
      busy={s.busy}
      notice={props.notice}
      error={s.error}
      onSubmit={submit}
      onClose={props.onClose}
    >
      <div className="form-grid">
        <div className="span-2">
          <Field label="Name" value={form.name} onChange={set("name")} />
        </div>
        <DecimalField label="Weight" value={form.weight} onChange={set("weight")} />
        <DecimalField label="Earned % override" unit="%" value={form.earnedOverridePct} onChange={set("earnedOverridePct")} />
        <DateField label="Planned" value={form.planned} onChange={set("planned")} />
        <DateField label="Submitted" value={form.submitted} onChange={set("submitted")} />
        <DateField label="Approved" value={form.approved} onChange={set("approved")} />
        <Field label="Transmittal" value={form.transmittalRef} onChange={set("transmittalRef")} />
      </div>
    </FormDialog>
  );
}
