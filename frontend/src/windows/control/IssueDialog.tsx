// Working one issue: its status, the member it is given to and a note. The
// change takes no project version; the list is read again afterwards.
import { useEffect, useState } from "react";
import { ISSUE_STATUS_VALUES, listProjectMembers, updateIssue, type IssueRow, type IssueStatus, type ProjectMember } from "../../generated/bindings";
import { ISSUE_STATUS_LABELS } from "../../lib/labels";
import { Field, Labelled, SelectField } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { useSubmit } from "../../lib/useSubmit";

export function IssueDialog(props: { projectId: number; issue: IssueRow; onSaved: () => void; onClose: () => void }) {
  const issue = props.issue;
  const [status, setStatus] = useState<IssueStatus>(issue.status);
  const [assigneeId, setAssigneeId] = useState<number | null>(issue.assigneeId);
  const [note, setNote] = useState(issue.note);
  const [members, setMembers] = useState<ProjectMember[]>([]);
  const s = useSubmit({ leaves: true });

  useEffect(() => {
    listProjectMembers({ id: props.projectId })
      .then(setMembers)
      .catch(() => setMembers([]));
  }, [props.projectId]);

  // The current assignee stays a choice even when no longer a member.
  const choices =
    members.some((m) => m.userId === issue.assigneeId) || issue.assigneeId === null
      ? members
      : [...members, { userId: issue.assigneeId, name: issue.assignee ?? "A user no longer listed", username: "", role: "member" as const }];

  const submit = () =>
    void s.run(async () => {
      await updateIssue({ id: issue.id, status, assigneeId, note });
      props.onSaved();
    });

  return (
    <FormDialog title="Edit issue" testId="issue-dialog" width={520} action="Save" busy={s.busy} error={s.error} onSubmit={submit} onClose={props.onClose}>
      <p className="muted">{issue.title}</p>
      <div className="form-grid">
        <SelectField label="Status" value={status} values={ISSUE_STATUS_VALUES} labels={ISSUE_STATUS_LABELS} onChange={setStatus} />
        <Labelled label="Assignee">
          <select className="input" value={assigneeId ?? ""} onChange={(e) => setAssigneeId(e.target.value === "" ? null : Number(e.target.value))}>
            <option value="">Nobody</option>
            {choices.map((m) => (
              <option key={m.userId} value={m.userId}>
                {m.name}
              </option>
            ))}
          </select>
        </Labelled>
        <div className="span-2">
          <Field label="Note" value={note} onChange={setNote} />
        </div>
      </div>
    </FormDialog>
  );
}
