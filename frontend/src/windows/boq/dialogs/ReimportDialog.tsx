// Brings back a workbook exported for editing: every changed cell of a keyed
// row becomes one cell edit, all of them one undo step. When the changes would
// move what an application sent out values, the user is asked on the way;
// a cancel leaves the BoQ as it was.
import { useState } from "react";
import { importBoqUpdates, type BoqView, type UpdateSummary } from "../../../generated/bindings";
import { isDeclined } from "../../../lib/errors";
import { Dialog } from "../../../lib/ui/Dialog";
import { Notice } from "../../../lib/ui/Notice";
import { WORKBOOK_FILES } from "../../../lib/fileDialogs";
import { useFileStep } from "../../../lib/fileSteps";
import "./dialogs.css";

export function updateSummaryLines(s: Pick<UpdateSummary, "changedCells" | "unknownKeys">): string[] {
  const lines = [s.changedCells === 1 ? "1 cell changed." : `${s.changedCells} cells changed.`];
  if (s.unknownKeys > 0) lines.push(s.unknownKeys === 1 ? "1 row has a key that matches no item." : `${s.unknownKeys} rows have keys that match no item.`);
  return lines;
}

export function ReimportDialog(props: { projectId: number; version: number; onDone: (view: BoqView) => void; onClose: () => void }) {
  const [summary, setSummary] = useState<UpdateSummary | null>(null);
  const [dropped, setDropped] = useState(false);
  const { path, error, busy, choose } = useFileStep({
    prompt: { title: "Import changes from Excel", filters: [WORKBOOK_FILES], confirm: "Import" },
    read: async (p) => {
      setDropped(false);
      try {
        const s = await importBoqUpdates({ projectId: props.projectId, version: props.version, path: p });
        setSummary(s);
        props.onDone(s.view);
      } catch (e) {
        if (!isDeclined(e)) throw e;
        setDropped(true);
      }
    },
    cancelCloses: () => !path,
    onClose: props.onClose,
  });

  // Nothing shows behind the path prompt until a file is chosen.
  if (path === null && !error) return null;

  return (
    <Dialog
      title="Import changes from Excel"
      onClose={props.onClose}
      testId="reimport-dialog"
      footer={
        <>
          {!summary && (
            <button type="button" className="btn" disabled={busy} onClick={() => void choose()}>
              Choose another file
            </button>
          )}
          <button type="button" className="btn btn-primary" onClick={props.onClose}>
            Close
          </button>
        </>
      }
    >
      <Notice tone="error" testId="dialog-error">
        {error}
      </Notice>
      {path && <p className="mono muted">{path}</p>}
      {busy && <p className="muted">Reading…</p>}
      {dropped && <p data-testid="reimport-dropped">Not changed.</p>}
      {summary && (
        <div data-testid="reimport-summary">
          {updateSummaryLines(summary).map((l) => (
            <p key={l}>{l}</p>
          ))}
        </div>
      )}
    </Dialog>
  );
}
