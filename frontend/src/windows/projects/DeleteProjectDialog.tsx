// Deleting a project: the question names what goes with it, and once the
// project holds anything (a BoQ, an application, any record) the project's
// code must be typed, which the back end checks too. An empty project goes
// on the plain question.
import { useEffect, useState } from "react";
import { deleteProject, projectHoldings, type ProjectHoldings, type ProjectSummary } from "../../generated/bindings";
import { errorMessage } from "../../lib/errors";
import { Field } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { useSubmit } from "../../lib/useSubmit";
import { trimWhiteSpace } from "../../lib/whiteSpace";
import { codeQuestion, holdingsText } from "./forms";

export function DeleteProjectDialog(props: { project: ProjectSummary; onDeleted: () => void; onClose: () => void }) {
  const [holdings, setHoldings] = useState<ProjectHoldings | null>(null);
  const [typed, setTyped] = useState("");
  const s = useSubmit({ leaves: true });
  useEffect(() => {
    projectHoldings({ id: props.project.id }).then(setHoldings, (e) => s.setError(errorMessage(e)));
  }, [props.project.id]);

  const code = trimWhiteSpace(props.project.code);
  const needsCode = holdings?.needsCode ?? false;
  const held = holdings && holdingsText(holdings);
  const ask = holdings && codeQuestion(holdings, code);
  const submit = () =>
    void s.run(async () => {
      await deleteProject({ id: props.project.id, confirm: needsCode ? typed : null });
      props.onDeleted();
    });

  return (
    <FormDialog
      title="Delete project"
      testId="delete-project-dialog"
      action="Delete project"
      danger
      busy={s.busy}
      disabled={holdings === null || (needsCode && trimWhiteSpace(typed) !== code)}
      error={s.error}
      onSubmit={submit}
      onClose={props.onClose}
    >
      <p>{`Delete the project ${props.project.code} – ${props.project.name}? It disappears from every list and cannot be restored here.`}</p>
      {held && <p data-testid="project-holdings">{held}</p>}
      {needsCode && (
        <>
          <p role="alert">{ask}</p>
          <Field label="Project code" value={typed} onChange={setTyped} mono autoFocus />
        </>
      )}
    </FormDialog>
  );
}
