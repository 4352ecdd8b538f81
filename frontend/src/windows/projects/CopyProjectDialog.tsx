// Copying the selected project under a new code and name: every record of
// it, in the same EPS node, with the same members. Whether the user may copy
// it is asked as the dialog opens, so a refusal is said before a code and a
// name are typed.
import { useEffect, useState } from "react";
import { checkCopyProject, copyProject, type ProjectSummary } from "../../generated/bindings";
import { errorMessage } from "../../lib/errors";
import { Field } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { useSubmit } from "../../lib/useSubmit";

export function CopyProjectDialog(props: { project: ProjectSummary; onDone: (copy: ProjectSummary) => void; onClose: () => void }) {
  const [code, setCode] = useState(`${props.project.code}-copy`);
  const [name, setName] = useState(`${props.project.name} (copy)`);
  // Why the project cannot be copied; undefined while asking, null when it can.
  const [refusal, setRefusal] = useState<string | null | undefined>(undefined);
  const s = useSubmit({ leaves: true });
  const id = props.project.id;
  useEffect(() => {
    let live = true;
    checkCopyProject({ id }).then(
      () => live && setRefusal(null),
      (e) => live && setRefusal(errorMessage(e)),
    );
    return () => {
      live = false;
    };
  }, [id]);
  const refused = typeof refusal === "string";
  return (
    <FormDialog
      title={`Copy project ${props.project.code}`}
      action="Copy project"
      busy={s.busy}
      disabled={refusal !== null}
      error={s.error ?? (refused ? refusal : null)}
      onSubmit={() => {
        if (refusal === null) void s.run(async () => props.onDone(await copyProject({ id, code, name })));
      }}
      onClose={props.onClose}
      testId="copy-project-dialog"
    >
      <p className="muted">The copy holds every record of the project and has the same members.</p>
      {!refused && (
        <>
          <Field label="Code" value={code} onChange={setCode} maxLength={200} />
          <Field label="Name" value={name} onChange={setName} maxLength={200} />
        </>
      )}
    </FormDialog>
  );
}
