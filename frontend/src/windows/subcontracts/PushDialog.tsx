// Pushing the subcontracts' quantities into the project's latest draft
// payment application: a question first, then the push with the version the
// window holds; the number of BOQ items written goes back to the window.
import { pushSubcontractsToIpc } from "../../generated/bindings";
import { changeValue, type ChangeOutcome } from "../../lib/projectVersion";
import { useSubmit } from "../../lib/useSubmit";
import { FormDialog } from "../../lib/ui/FormDialog";

export function PushDialog(props: {
  projectId: number;
  change: <R>(run: (version: number) => Promise<R>) => Promise<ChangeOutcome<R>>;
  notice: string | null;
  onPushed: (items: number) => void;
  onClose: () => void;
}) {
  const s = useSubmit({ leaves: true });
  const push = () =>
    void s.run(async () => {
      const items = changeValue(await props.change((version) => pushSubcontractsToIpc({ projectId: props.projectId, version })));
      props.onPushed(items);
    });
  return (
    <FormDialog
      title="Push to payment application"
      testId="push-dialog"
      action="Push"
      onSubmit={push}
      onClose={props.onClose}
      busy={s.busy}
      error={s.error}
      notice={props.notice}
    >
      <p>
        Raise the applied quantities of the latest draft payment application to each subcontract's latest certificate up to its cut-off? A quantity already applied
        at or above the subcontracts' is kept, and BOQ items that no subcontract line covers keep theirs.
      </p>
    </FormDialog>
  );
}

// "3 BOQ items updated in the draft payment application."
export function pushedText(items: number): string {
  return `${items} BOQ item${items === 1 ? "" : "s"} updated in the draft payment application.`;
}
