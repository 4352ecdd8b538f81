// File → Workspace backups: the backup files of the open workspace, newest
// first, and for administrators the restore of one of them. The question
// names the accounts the restore brings back as they were, and so does the
// sign-in that follows it: a restore signs everyone out, so the shell goes
// back to the sign-in once it went through.
import { useEffect, useRef, useState } from "react";
import { backupWorkspaceNow, listBackups, previewRestore, restoreBackup, type BackupInfo, type RestoredUsers } from "../generated/bindings";
import { errorMessage } from "../lib/errors";
import { backupKindLabel } from "../lib/labels";
import { listKeyHandler } from "../lib/listKeys";
import { useList } from "../lib/useList";
import { ConfirmDialog } from "../lib/ui/ConfirmDialog";
import { Dialog } from "../lib/ui/Dialog";
import { Notice } from "../lib/ui/Notice";

export const RESTORE_QUESTION = "Restore this backup? Everyone is signed out and the workspace is replaced; a copy of the current state is kept first.";

// What a restore does to the accounts, before ("will") or after it, in a
// sentence each; nothing when it changes none.
export function restoredUsersText(users: RestoredUsers, done: boolean): string {
  const out: string[] = [];
  if (users.reactivated.length > 0)
    out.push(`Deactivated or removed since the backup, ${done ? "these accounts are" : "these accounts will be"} active again: ${users.reactivated.join(", ")}.`);
  if (users.oldPasswords.length > 0)
    out.push(`${done ? "These accounts sign" : "These accounts will sign"} in with the password they had then: ${users.oldPasswords.join(", ")}.`);
  if (users.adminAgain.length > 0)
    out.push(
      `No longer administrators since the backup, ${done ? "these accounts are" : "these accounts will be"} administrators again: ${users.adminAgain.join(", ")}.`,
    );
  return out.join(" ");
}

// Back up now: one sentence for the status bar.
export async function backUpWorkspace(): Promise<string> {
  try {
    return `Workspace backed up to ${await backupWorkspaceNow()}.`;
  } catch (e) {
    return `The workspace could not be backed up: ${errorMessage(e)}`;
  }
}

export function BackupsDialog(props: { canRestore: boolean; onClose: () => void; onRestored: (note: string | null) => void }) {
  const list = useList(listBackups);
  const rows = list.rows ?? [];
  const [selected, setSelected] = useState<string | null>(null);
  // The question for the chosen backup, once its accounts are known.
  const [question, setQuestion] = useState<{ path: string; text: string } | null>(null);
  const [asking, setAsking] = useState<string | null>(null);
  const restoredNote = useRef<string | null>(null);
  const index = rows.findIndex((r) => r.path === selected);
  const chosen: BackupInfo | undefined = rows[index];
  const ask = () => {
    if (!chosen) return;
    const path = chosen.path;
    setAsking(null);
    previewRestore({ path }).then(
      (users) => setQuestion({ path, text: [RESTORE_QUESTION, restoredUsersText(users, false)].filter(Boolean).join(" ") }),
      (e) => setAsking(errorMessage(e)),
    );
  };
  // The list arrives after the dialog took the focus (on Close, the only
  // control then): once there, it takes the focus unless the user moved on.
  const table = useRef<HTMLTableElement>(null);
  const closeButton = useRef<HTMLButtonElement>(null);
  const listed = rows.length > 0;
  useEffect(() => {
    const at = document.activeElement;
    if (listed && (at === closeButton.current || at === document.body || at?.contains(table.current ?? null))) table.current?.focus();
  }, [listed]);
  const onKeyDown = listKeyHandler(rows, index, (r) => setSelected(r.path), {
    enter: props.canRestore ? ask : undefined,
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
              <button type="button" className="btn" disabled={!chosen} onClick={ask}>
                Restore…
              </button>
            )}
            <button type="button" className="btn btn-primary" onClick={props.onClose} ref={closeButton}>
              Close
            </button>
          </>
        }
      >
        <Notice tone="error">{list.error ?? asking}</Notice>
        {list.rows && rows.length === 0 && <p className="muted">This workspace has no backups yet.</p>}
        {rows.length > 0 && (
          <table className="grid" tabIndex={0} onKeyDown={onKeyDown} ref={table} aria-label="Backups" data-testid="backup-list">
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
      {question && (
        <ConfirmDialog
          title="Restore backup"
          text={question.text}
          action="Restore"
          run={async () => {
            const said = restoredUsersText(await restoreBackup({ path: question.path }), true);
            restoredNote.current = said ? `The backup was restored. ${said}` : null;
          }}
          onDone={() => props.onRestored(restoredNote.current)}
          onClose={() => setQuestion(null)}
        />
      )}
    </>
  );
}
