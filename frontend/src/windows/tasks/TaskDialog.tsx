// One QS task in a form: title, kind, first date, how it repeats and until
// when, days off, reminder, the responsible user and notes. A refused or
// stale save leaves the form open as typed; the task read again shows in the
// fields not typed over.
import type { UserRow } from "../../generated/bindings";
import { QS_REPEAT_LABELS, QS_REPEATS, QS_TASK_KIND_LABELS, QS_TASK_KINDS } from "../../lib/labels";
import { changeValue, type ChangeOutcome } from "../../lib/projectVersion";
import { DateField, Field, Labelled, SelectField, WholeField } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { useSubmit } from "../../lib/useSubmit";
import { useTypedForm } from "../../lib/useTypedForm";
import { REMINDER_LABEL, type TaskDraft } from "./calendarModel";

// A stored value the lists do not know still shows, as itself unless labelled.
function choices(values: readonly string[], labels: Record<string, string>, current: string) {
  if (values.includes(current)) return { values, labels };
  return { values: [...values, current], labels: { [current]: current, ...labels } };
}

export function TaskDialog(props: {
  draft: TaskDraft;
  users: UserRow[] | null; // null while the directory is read
  conflict: string | null;
  version: number | null;
  save: (draft: TaskDraft) => Promise<ChangeOutcome<number>>;
  onSaved: () => void;
  onClose: () => void;
}) {
  const { form: d, set } = useTypedForm<TaskDraft>(props.draft);
  const s = useSubmit({ leaves: true });

  const submit = () =>
    void s.run(async () => {
      changeValue(await props.save(d));
      props.onSaved();
    });

  const kinds = choices(QS_TASK_KINDS, QS_TASK_KIND_LABELS, d.kind);
  const repeats = choices(QS_REPEATS, QS_REPEAT_LABELS, d.repeat);
  const userLabels: Record<string, string> = { "": "—" };
  const users = props.users ?? [];
  for (const u of users) userLabels[String(u.id)] = u.name;
  // A responsible user since removed stays chosen, named as such, so a save keeps the link.
  if (d.assigneeId !== "" && !(d.assigneeId in userLabels)) userLabels[d.assigneeId] = props.users === null ? "Loading…" : "A user no longer listed";
  const assignees = choices(["", ...users.map((u) => String(u.id))], userLabels, d.assigneeId);

  return (
    <FormDialog
      keepsTyped
      title={props.draft.id === null ? "New task" : "Edit task"}
      testId="task-dialog"
      width={640}
      action="Save"
      busy={s.busy}
      notice={props.conflict}
      error={s.error}
      aside={props.version !== null && <span className="muted grow-left">Version {props.version}</span>}
      onSubmit={submit}
      onClose={props.onClose}
    >
      <div className="form-grid">
        <div className="span-2">
          <Field label="Title" value={d.title} onChange={set("title")} autoFocus />
        </div>
        <SelectField<string> label="Kind" value={d.kind} values={kinds.values} labels={kinds.labels} onChange={set("kind")} />
        <SelectField<string> label="Repeats" value={d.repeat} values={repeats.values} labels={repeats.labels} onChange={set("repeat")} />
        <DateField label="Date" value={d.date} onChange={set("date")} />
        <DateField label="Repeat until" value={d.until} onChange={set("until")} />
        <WholeField optional label={REMINDER_LABEL} value={d.reminderDays} onChange={set("reminderDays")} />
        <SelectField<string> label="Assigned to" value={d.assigneeId} values={assignees.values} labels={assignees.labels} onChange={set("assigneeId")} />
        <label className="check span-2">
          <input type="checkbox" checked={d.nonWorking} onChange={(e) => set("nonWorking")(e.target.checked)} />
          May fall on a day off (otherwise moved to the working day before)
        </label>
        <div className="span-2">
          <Labelled label="Notes">
            <textarea className="input" value={d.notes} onChange={(e) => set("notes")(e.target.value)} rows={3} />
          </Labelled>
        </div>
      </div>
    </FormDialog>
  );
}
