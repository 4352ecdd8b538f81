// The members of a project, chosen from the directory of active users. The
// signed-in user's own membership is kept as it is and cannot be changed here.
import { useEffect, useState } from "react";
import { listProjectMembers, setProjectMembers, userDirectory, type ProjectMember, type ProjectSummary, type UserRow } from "../../generated/bindings";
import { errorMessage } from "../../lib/errors";
import { Dialog } from "../../lib/ui/Dialog";
import { DialogButtons } from "../../lib/ui/FormDialog";
import { Notice } from "../../lib/ui/Notice";
import { useSubmit } from "../../lib/useSubmit";
import { MEMBER_ROLE_LABELS, labelOf } from "../../lib/labels";

export function MembersDialog(props: { project: ProjectSummary; selfId: number; onDone: () => void; onClose: () => void }) {
  const [members, setMembers] = useState<ProjectMember[] | null>(null);
  const [directory, setDirectory] = useState<UserRow[] | null>(null);
  const [chosen, setChosen] = useState<Set<number>>(new Set());
  const [loadError, setLoadError] = useState<string | null>(null);
  const s = useSubmit({ leaves: true });

  useEffect(() => {
    Promise.all([listProjectMembers({ id: props.project.id }), userDirectory()]).then(
      ([m, d]) => {
        setMembers(m);
        setDirectory(d);
        setChosen(new Set(m.map((x) => x.userId).filter((id) => id !== props.selfId)));
      },
      (e) => setLoadError(errorMessage(e)),
    );
  }, [props.project.id, props.selfId]);

  // Members who are inactive are not in the directory but stay listed.
  const people: { id: number; name: string; username: string }[] = [...(directory ?? [])];
  for (const m of members ?? []) if (!people.some((p) => p.id === m.userId)) people.push({ id: m.userId, name: m.name, username: m.username });
  const selfRow = members?.find((m) => m.userId === props.selfId);

  const save = () =>
    s.run(async () => {
      await setProjectMembers({ id: props.project.id, userIds: [...chosen] });
      props.onDone();
    });

  const toggle = (id: number, on: boolean) => {
    const next = new Set(chosen);
    if (on) next.add(id);
    else next.delete(id);
    setChosen(next);
  };

  return (
    <Dialog
      title={`Members of ${props.project.code}`}
      onClose={props.onClose}
      testId="members-dialog"
      footer={<DialogButtons action="Save members" busy={s.busy} disabled={!directory} onCancel={props.onClose} onAction={() => void save()} />}
    >
      <Notice tone="error" testId="dialog-error">
        {loadError ?? s.error}
      </Notice>
      <p className="muted">Members see the project and work on it in the windows their access profiles allow.</p>
      {directory && (
        <div className="checks" role="group" aria-label="Members">
          {people.map((p) =>
            p.id === props.selfId ? (
              <div key={p.id} className="check check-fixed">
                <input type="checkbox" checked={!!selfRow} disabled readOnly aria-label={p.name} />
                <span className="grow">{p.name}</span>
                <span className="mono">{p.username}</span>
                <span className="tag">{selfRow ? `you · ${labelOf(MEMBER_ROLE_LABELS, selfRow.role)}` : "you"}</span>
              </div>
            ) : (
              <label key={p.id} className="check">
                <input type="checkbox" checked={chosen.has(p.id)} onChange={(e) => toggle(p.id, e.target.checked)} />
                <span className="grow">{p.name}</span>
                <span className="mono muted">{p.username}</span>
                {members?.find((m) => m.userId === p.id)?.role === "owner" && <span className="tag">{MEMBER_ROLE_LABELS.owner}</span>}
              </label>
            ),
          )}
        </div>
      )}
    </Dialog>
  );
}
