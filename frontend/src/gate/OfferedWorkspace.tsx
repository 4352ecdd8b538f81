// A workspace file handed over by the operating system is never opened by the
// back end itself: the user decides here.
import { useState } from "react";
import { openWorkspace, type WorkspaceInfo } from "../generated/bindings";
import { errorMessage } from "../lib/errors";
import { Dialog } from "../lib/ui/Dialog";
import { Notice } from "../lib/ui/Notice";

export function OfferedWorkspace(props: { path: string; signedIn: boolean; onOpened: (info: WorkspaceInfo) => void; onClose: () => void }) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const open = async () => {
    setBusy(true);
    setError(null);
    try {
      props.onOpened(await openWorkspace({ path: props.path }));
    } catch (e) {
      setError(errorMessage(e));
      setBusy(false);
    }
  };
  return (
    <Dialog
      title="Open workspace"
      onClose={props.onClose}
      testId="offered-workspace"
      footer={
        <>
          <button type="button" className="btn" onClick={props.onClose}>
            Not now
          </button>
          <button type="button" className="btn btn-primary" disabled={busy} onClick={() => void open()}>
            Open
          </button>
        </>
      }
    >
      <Notice tone="error">{error}</Notice>
      <p>Corvane was asked to open this workspace:</p>
      <p className="mono">{props.path}</p>
      {props.signedIn && <p className="muted">Opening it signs you out of the workspace you are in.</p>}
    </Dialog>
  );
}
