// Creating or editing one milestone, under the project's version lock. The
// BOQ item it pays is picked from the project's priced items.
import { useState } from "react";
import { saveMilestone, type ItemRow, type Milestone } from "../../generated/bindings";
import { changeValue, type ChangeOutcome } from "../../lib/projectVersion";
import { DateField, Field, Labelled } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { useSubmit } from "../../lib/useSubmit";
import { itemTitle, milestoneFormOf, milestoneOf, newMilestoneForm, type MilestoneForm } from "./milestoneForms";

export function MilestoneDialog(props: {
  projectId: number;
  milestone: Milestone | null;
  // The number a new milestone starts with.
  proposedNo: string;
  items: ItemRow[];
  change: (run: (version: number) => Promise<number>) => Promise<ChangeOutcome<number>>;
  notice: string | null;
  version: number | null;
  onSaved: (id: number) => void;
  onClose: () => void;
}) {
  const { milestone } = props;
  const [form, setForm] = useState<MilestoneForm>(() => (milestone ? milestoneFormOf(milestone) : newMilestoneForm(props.proposedNo)));
  const s = useSubmit({ leaves: true });
  const set = (key: keyof MilestoneForm) => (value: string) => setForm((f) => ({ ...f, [key]: value }));

  const submit = () => {
    const record = milestoneOf(form, milestone?.id ?? null);
    void s.run(async () => {
      const id = changeValue(await props.change((version) => saveMilestone({ projectId: props.projectId, version, milestone: record })));
      props.onSaved(id);
    });
  };

  return (
    <FormDialog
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
            {props.items.map((i) => (
              <option key={i.id} value={String(i.id)}>
                {itemTitle(i)}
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
