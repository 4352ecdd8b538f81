// Copying the selected project under a new code and name: every record of
// it, in the same EPS node, with the same members.
import { useState } from "react";
import { copyProject, type ProjectSummary } from "../../generated/bindings";
import { Field } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { useSubmit } from "../../lib/useSubmit";

export function CopyProjectDialog(props: { project: ProjectSummary; onDone: (copy: ProjectSummary) => void; onClose: () => void }) {
  const [code, setCode] = useState(`${props.project.code}-copy`);
  const [name, setName] = useState(`${props.project.name} (copy)`);
  const s = useSubmit({ leaves: true });
  return (
    <FormDialog
      title={`Copy project ${props.project.code}`}
      action="Copy project"
      busy={s.busy}
      error={s.error}
      onSubmit={() => void s.run(async () => props.onDone(await copyProject({ id: props.project.id, code, name })))}
      onClose={props.onClose}
      testId="copy-project-dialog"
    >
      <p className="muted">The copy holds every record of the project and has the same members.</p>
      <Field label="Code" value={code} onChange={setCode} maxLength={200} />
      <Field label="Name" value={name} onChange={setName} maxLength={200} />
    </FormDialog>
  );
}
