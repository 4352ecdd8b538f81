// A workspace file handed over by the operating system is never opened by the
// back end itself: the user decides here.
import { openWorkspace, type WorkspaceInfo } from "../generated/bindings";
import { Dialog } from "../lib/ui/Dialog";
import { DialogButtons } from "../lib/ui/FormDialog";
import { Notice } from "../lib/ui/Notice";
import { useSubmit } from "../lib/useSubmit";

export function OfferedWorkspace(props: { path: string; signedIn: boolean; onOpened: (info: WorkspaceInfo) => void; onClose: () => void }) {
  const s = useSubmit({ leaves: true });
  const open = () => s.run(async () => props.onOpened(await openWorkspace({ path: props.path })));
  return (
    <Dialog
      title="Open workspace"
      onClose={props.onClose}
      testId="offered-workspace"
      footer={<DialogButtons cancel="Not now" action="Open" busy={s.busy} onCancel={props.onClose} onAction={() => void open()} />}
    >
      <Notice tone="error">{s.error}</Notice>
      <p>Corvane was asked to open this workspace:</p>
      <p className="mono">{props.path}</p>
      {props.signedIn && <p className="muted">Opening it signs you out of the workspace you are in.</p>}
    </Dialog>
  );
}
