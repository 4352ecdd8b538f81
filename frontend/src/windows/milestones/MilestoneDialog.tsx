// Creating or editing one milestone, under the project's version lock. The
// BOQ item it pays is picked from the project's priced items; one deleted
// since stays chosen, named and marked so, and saves as it is. Read again
// while open (after a newer copy met a save), the fields not typed over
// follow the milestone as stored.
import { saveMilestone, type ItemChoice, type Milestone } from "../../generated/bindings";
import { itemChoiceLabel } from "../../lib/itemChoices";
import { useTypedForm } from "../../lib/useTypedForm";
import { changeValue, type ChangeOutcome } from "../../lib/projectVersion";
import { DateField, Field, Labelled } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { useSubmit } from "../../lib/useSubmit";
import { milestoneFormOf, milestoneOf, newMilestoneForm } from "./milestoneForms";

export function MilestoneDialog(props: {
  projectId: number;
  milestone: Milestone | null;
  // The number a new milestone starts with.
  proposedNo: string;
  items: ItemChoice[];
  change: (run: (version: number) => Promise<number>) => Promise<ChangeOutcome<number>>;
  notice: string | null;
  version: number | null;
  onSaved: (id: number) => void;
  onClose: () => void;
}) {
  const { milestone } = props;
  const t = useTypedForm(milestone ? milestoneFormOf(milestone) : newMilestoneForm(props.proposedNo));
  const form = t.form;
  const s = useSubmit({ leaves: true });
  const set = t.set;
  const chosen = props.items.find((i) => String(i.id) === form.itemId);

  const submit = () => {
    const record = milestoneOf(form, milestone?.id ?? null);
    void s.run(async () => {
      const id = changeValue(await props.change((version) => saveMilestone({ projectId: props.projectId, version, milestone: record })));
      props.onSaved(id);
    });
  };

  return (
    <FormDialog
      keepsTyped
      title={milestone ? "Edit milestone" : "New milestone"}
      testId="milestone-dialog"
      width={600}
      action={milestone ? "Save" : "Add milestone"}
      busy={s.busy}
      notice={props.notice}
      error={s.error}
      aside={props.version !== null && <span className="muted grow-left">Version {props.version}</span>}
      onSubmit={submit}
      onClose={props.onClose}
    >
      <div className="form-grid">
        <Field label="No." value={form.no} onChange={set("no")} mono />
        <Labelled label="BOQ item">
          <select className="input" value={form.itemId} onChange={(e) => set("itemId")(e.target.value)}>
            <option value="">Not linked</option>
            {chosen?.deleted && <option value={form.itemId}>{itemChoiceLabel(chosen)}</option>}
            {form.itemId !== "" && !chosen && <option value={form.itemId}>An item no longer listed</option>}
            {props.items
              .filter((i) => !i.deleted)
              .map((i) => (
                <option key={i.id} value={String(i.id)}>
                  {itemChoiceLabel(i)}
                </option>
              ))}
          </select>
        </Labelled>
        <div className="span-2">
          <Field label="Description" value={form.description} onChange={set("description")} />
        </div>
        <DateField label="Planned date" value={form.plannedDate} onChange={set("plannedDate")} />
        <DateField label="Achieved date" value={form.achievedDate} onChange={set("achievedDate")} />
        <Field label="Evidence" value={form.evidence} onChange={set("evidence")} />
        <Field label="Evidence ref." value={form.evidenceRef} onChange={set("evidenceRef")} />
      </div>
    </FormDialog>
  );
}
