// Responsible persons of the open project (the workspace-wide ones with
// them): each a name and a role. Writers add and delete them; a deletion asks
// first, saying how many items lose their responsible person.
import { useState, type FormEvent } from "react";
import { addResource, countCodeUses, deleteResource, listResources, type Resource } from "../../generated/bindings";
import { useDeleteAsk } from "./AskDelete";
import { itemsLosing } from "./codesText";
import { Field } from "../../lib/ui/Field";
import { Notice } from "../../lib/ui/Notice";
import { isBlank } from "../../lib/whiteSpace";
import { useList } from "../../lib/useList";

export function ResourcesTab(props: { projectId: number; canWrite: boolean }) {
  const people = useList(() => listResources({ projectId: props.projectId }));
  const [name, setName] = useState("");
  const [role, setRole] = useState("");
  const [askDialog, ask] = useDeleteAsk(() => void people.reload());
  const askDelete = (r: Resource) =>
    void people.run(async () => {
      const n = await countCodeUses({ what: "resource", id: r.id });
      ask({
        title: "Delete responsible person",
        text: `Delete the responsible person “${r.name}”${r.projectId === null ? " from every project" : ""}? ${itemsLosing(n, "it as responsible person")}`,
        action: "Delete responsible person",
        run: () => deleteResource({ id: r.id }),
      });
    });

  const add = async (e: FormEvent) => {
    e.preventDefault();
    if (isBlank(name)) return;
    await people.run(async () => {
      await addResource({ projectId: props.projectId, name, role });
      setName("");
      setRole("");
    });
  };

  return (
    <div className="aw-scroll codes-page" data-testid="resources-tab">
      {askDialog}
      <Notice tone="error" testId="tab-error">
        {people.error}
      </Notice>
      {people.rows && (
        <ul className="codes-people" aria-label="Responsible persons" data-testid="resource-list">
          {people.rows.map((r) => (
            <li key={r.id} data-resource={r.name}>
              <span className="codes-person">{r.name}</span> <span className="muted">{r.role}</span>
              {props.canWrite && (
                <button type="button" className="btn btn-quiet" onClick={() => askDelete(r)}>
                  Delete
                </button>
              )}
            </li>
          ))}
        </ul>
      )}
      {props.canWrite && (
        <form className="codes-form codes-form-row" onSubmit={add}>
          <div className="row">
            <div className="grow">
              <Field label="Name" value={name} onChange={setName} />
            </div>
            <div className="grow">
              <Field label="Role" value={role} onChange={setRole} />
            </div>
            <button className="btn btn-primary codes-form-btn" disabled={isBlank(name)}>
              Add
            </button>
          </div>
        </form>
      )}
    </div>
  );
}
