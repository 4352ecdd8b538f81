// File → Workspace backups: the backup files of the open workspace, newest
// first, and for administrators the restore of one of them. A restore signs
// everyone out, so the shell goes back to the sign-in once it went through.
import { useState } from "react";
import { backupWorkspaceNow, listBackups, restoreBackup, type BackupInfo } from "../generated/bindings";
import { errorMessage } from "../lib/errors";
import { backupKindLabel } from "../lib/labels";
import { listKeyHandler } from "../lib/listKeys";
import { useList } from "../lib/useList";
import { ConfirmDialog } from "../lib/ui/ConfirmDialog";
import { Dialog } from "../lib/ui/Dialog";
import { Notice } from "../lib/ui/Notice";

export const RESTORE_QUESTION = "Restore this backup? Everyone is signed out and the workspace is replaced; a copy of the current state is kept first.";

// Back up now: one sentence for the status bar.
export async function backUpWorkspace(): Promise<string> {
  try {
    return `Workspace backed up to ${await backupWorkspaceNow()}.`;
  } catch (e) {
    return `The workspace could not be backed up: ${errorMessage(e)}`;
  }
}

export function BackupsDialog(props: { canRestore: boolean; onClose: () => void; onRestored: () => void }) {
  const list = useList(listBackups);
  const rows = list.rows ?? [];
  const [selected, setSelected] = useState<string | null>(null);
  const [confirming, setConfirming] = useState(false);
  const index = rows.findIndex((r) => r.path === selected);
  const chosen: BackupInfo | undefined = rows[index];
  const onKeyDown = listKeyHandler(rows, index, (r) => setSelected(r.path), {
    enter: props.canRestore ? () => setConfirming(true) : undefined,
  });
  return (
    <>
      <Dialog
        title="Workspace backups"
        onClose={props.onClose}
        width={720}
        testId="backups-dialog"
        footer={
          <>
            {props.canRestore && (
              <button type="button" className="btn" disabled={!chosen} onClick={() => setConfirming(true)}>
                Restore…
              </button>
            )}
            <button type="button" className="btn btn-primary" onClick={props.onClose}>
              Close
            </button>
          </>
        }
      >
        <Notice tone="error">{list.error}</Notice>
        {list.rows && rows.length === 0 && <p className="muted">This workspace has no backups yet.</p>}
        {rows.length > 0 && (
          <table className="grid" tabIndex={0} onKeyDown={onKeyDown} aria-label="Backups" data-testid="backup-list">
            <thead>
              <tr>
                <th>Created</th>
                <th>Kind</th>
                <th className="num">Size (KB)</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((r) => (
                <tr key={r.path} aria-selected={r.path === selected} title={r.path} onClick={() => setSelected(r.path)}>
                  <td className="mono">{r.created}</td>
                  <td>{backupKindLabel(r.kind)}</td>
                  <td className="num mono">{r.sizeKb.toLocaleString("en")}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </Dialog>
      {confirming && chosen && (
        <ConfirmDialog
          title="Restore backup"
          text={RESTORE_QUESTION}
          action="Restore"
          run={() => restoreBackup({ path: chosen.path })}
          onDone={props.onRestored}
          onClose={() => setConfirming(false)}
        />
      )}
    </>
  );
}
