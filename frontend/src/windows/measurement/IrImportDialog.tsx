// Imports a register of inspection requests from a workbook. Rows before a
// failing row stay saved and move the project's version, so the window loads
// the requests and the version again after every answer, failure included.
import { useState } from "react";
import { importIrs, type ImportCount } from "../../generated/bindings";
import { Dialog } from "../../lib/ui/Dialog";
import { Notice } from "../../lib/ui/Notice";
import { WORKBOOK_FILES } from "../../lib/fileDialogs";
import { useFileStep } from "../../lib/fileSteps";

export function IrImportDialog(props: { projectId: number; version: number | null; onAnswered: () => Promise<void>; onClose: () => void }) {
  const [count, setCount] = useState<ImportCount | null>(null);
  const { path, error, busy, choose } = useFileStep({
    prompt: { title: "Import inspection requests", filters: [WORKBOOK_FILES], confirm: "Import" },
    read: async (p) => {
      try {
        setCount(await importIrs({ projectId: props.projectId, version: props.version ?? 0, path: p }));
      } finally {
        await props.onAnswered().catch(() => undefined);
      }
    },
    cancelCloses: () => !path,
    onClose: props.onClose,
  });

  if (path === null && !error) return null;

  return (
    <Dialog
      title="Import inspection requests"
      onClose={props.onClose}
      testId="ir-import-dialog"
      footer={
        <>
          {!count && (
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
      {busy && <p className="muted">Importing…</p>}
      {count && (
        <p data-testid="ir-import-count">
          {count.added} added, {count.updated} updated.
        </p>
      )}
    </Dialog>
  );
}
