// Contractual notices: the open project's notices with their time-bars, drafted
// from the workspace's templates, edited, deleted and written out as letters.
// Changes run under the project's version lock; the Enterprise menu's
// "Notice templates" opens the workspace's templates dialog here, with or
// without one project open.
import { useCallback, useEffect, useState } from "react";
import {
  deleteNotice,
  draftNotice,
  exportNoticeLetter,
  listNoticeTemplates,
  listNotices,
  listRegister,
  saveNotice,
  type Notice as NoticeRecord,
  type NoticeTemplate,
} from "../../generated/bindings";
import { WindowNotices } from "../../lib/ui/Notices";
import { labelOf, NOTICE_STATUS_LABELS } from "../../lib/labels";
import { listKeyHandler } from "../../lib/listKeys";
import { latestOf } from "../../lib/useTypedForm";
import { useProjectVersion } from "../../lib/useProjectVersion";
import { useSubmit } from "../../lib/useSubmit";
import { DOCX_FILES } from "../../lib/fileDialogs";
import { readOnlyReason, useShell, type OpenProject, type WindowProps } from "../../lib/shellApi";
import { ConfirmChange, ConfirmDialog } from "../../lib/ui/ConfirmDialog";
import { NoticeEditor } from "./NoticeEditor";
import { claimChoices, letterFileName, placeholderQuestion, placeholdersLeft, templateGroups, timeBarShown, unsentDraft, type ClaimChoice } from "./noticesModel";
import { TemplatesDialog } from "./TemplatesDialog";
import "./notices.css";
import { WindowFrame, NoProject } from "../../lib/ui/WindowFrame";
import { onlyProject } from "../../lib/singleProject";
import { saveFileStep } from "../../lib/fileSteps";
import { Toolbar } from "../../lib/ui/Toolbar";

export function NoticesWindow(props: WindowProps) {
  const shell = useShell();
  const { project, message } = onlyProject(shell.openProjects, "contractual notices");
  // The templates dialog is the window's, not the shown project's: it stays
  // open with what was typed in it while projects open and close (the menu's
  // templates open it at once, whichever project or none then shows).
  const [templates, setTemplates] = useState(props.intent === "templates");
  // Counts the dialog's closings, so the project's template choices are read again.
  const [closings, setClosings] = useState(0);
  const showTemplates = useCallback(() => setTemplates(true), []);
  return (
    <WindowFrame testId="notices-window">
      {project ? (
        <Notices key={project.id} project={project} templatesOpen={templates} templatesClosed={closings} onTemplates={showTemplates} />
      ) : (
        <WorkspaceTemplates message={message} onTemplates={showTemplates} />
      )}
      {templates && (
        <TemplatesDialog
          canWrite={shell.canWrite("notices")}
          onClose={() => {
            setTemplates(false);
            setClosings((n) => n + 1);
          }}
        />
      )}
    </WindowFrame>
  );
}

// The templates belong to the workspace, not to a project: they open with
// no project open, or several.
function WorkspaceTemplates(props: { message: string; onTemplates: () => void }) {
  return (
    <>
      <NoProject>{props.message}</NoProject>
      <div className="aw-bar">
        <button type="button" className="btn" onClick={props.onTemplates}>
          Templates…
        </button>
      </div>
    </>
  );
}

interface NoticesView {
  notices: NoticeRecord[];
  claims: ClaimChoice[];
}

// The claims are offered in the editor; a failure leaves the list empty.
async function loadView(projectId: number): Promise<NoticesView> {
  const [notices, claims] = await Promise.all([
    listNotices({ projectId }),
    listRegister({ projectId, register: "claims" }).then(
      (v) => claimChoices(v.rows),
      () => [],
    ),
  ]);
  return { notices, claims };
}

type Open =
  { kind: "edit"; notice: NoticeRecord } | { kind: "delete"; notice: NoticeRecord } | { kind: "placeholders"; notice: NoticeRecord; left: string[] } | null;

function Notices(props: { project: OpenProject; templatesOpen: boolean; templatesClosed: number; onTemplates: () => void }) {
  const shell = useShell();
  const canWrite = shell.canWrite("notices");
  const view = useProjectVersion(props.project.id, loadView);
  const [templates, setTemplates] = useState<NoticeTemplate[]>([]);
  const [chosen, setChosen] = useState("");
  const [open, setOpen] = useState<Open>(null);
  const drafting = useSubmit();
  const writing = useSubmit();

  const loadTemplates = useCallback(() => {
    listNoticeTemplates().then(setTemplates, () => setTemplates([]));
  }, []);
  useEffect(loadTemplates, [loadTemplates, props.templatesClosed]);

  const newNotice = () =>
    void drafting.run(async () => {
      const draft = await draftNotice({ projectId: props.project.id, templateId: Number(chosen) });
      setOpen({ kind: "edit", notice: unsentDraft(draft) });
    });

  const writeLetter = async (n: NoticeRecord) => {
    if (n.id === null) return;
    const id = n.id;
    await saveFileStep(
      shell,
      writing,
      { title: "Notice letter", defaultName: letterFileName(props.project.code, n.no), filters: [DOCX_FILES], confirm: "Save" },
      (path) => exportNoticeLetter({ id, path }),
      () => `Wrote the letter of ${n.no}.`,
    );
  };

  // A letter still holding a placeholder goes out only once the user says so.
  const askThenWrite = (n: NoticeRecord) => {
    const left = placeholdersLeft(n);
    if (left.length > 0) setOpen({ kind: "placeholders", notice: n, left });
    else void writeLetter(n);
  };

  const notices = view.data?.notices ?? [];
  const groups = templateGroups(templates);
  // Arrows walk the notices; Enter edits the one selected, Delete deletes it.
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const onKeyDown = listKeyHandler(
    notices,
    notices.findIndex((n) => n.id === selectedId),
    (n) => setSelectedId(n.id),
    // Without write access Enter still opens the notice, to read.
    canWrite
      ? { enter: (notice) => setOpen({ kind: "edit", notice }), remove: (notice) => setOpen({ kind: "delete", notice }) }
      : { enter: (notice) => setOpen({ kind: "edit", notice }) },
  );
  return (
    <>
      <Toolbar
        label="Notice actions"
        start={
          canWrite && (
            <select className="input nt-chooser" aria-label="Template" value={chosen} onChange={(e) => setChosen(e.target.value)}>
              <option value="">Choose a template…</option>
              {groups.map((g) => (
                <optgroup key={g.form} label={g.form}>
                  {g.entries.map((e) => (
                    <option key={e.id} value={String(e.id)}>
                      {e.label}
                    </option>
                  ))}
                </optgroup>
              ))}
            </select>
          )
        }
        items={[
          ...(canWrite ? [{ label: "New notice", tone: "primary" as const, disabled: chosen === "" || drafting.busy, action: newNotice }] : []),
          { label: "Templates…", action: props.onTemplates },
        ]}
        project={{ code: props.project.code, version: view.version, onRefresh: () => void view.reload().catch(() => undefined) }}
      />
      <WindowNotices notice={view.notice} error={drafting.error ?? writing.error ?? view.error} dialogOpen={open !== null || props.templatesOpen} />
      <div className="aw-scroll">
        {view.data && notices.length > 0 && (
          <table
            className="grid nt-table"
            aria-label="Notices"
            data-testid="notice-list"
            tabIndex={0}
            onKeyDown={(e) => e.target === e.currentTarget && onKeyDown(e)}
          >
            <thead>
              <tr>
                <th>No.</th>
                <th>Subject</th>
                <th>Clause</th>
                <th>To</th>
                <th>Event</th>
                <th>Time-bar</th>
                <th>Sent</th>
                <th>Status</th>
                <th />
                <th />
              </tr>
            </thead>
            <tbody>
              {notices.map((n) => {
                const bar = timeBarShown(n.timeBarState);
                return (
                  <tr
                    key={n.id ?? n.no}
                    data-no={n.no}
                    aria-selected={n.id !== null && n.id === selectedId}
                    onClick={() => setSelectedId(n.id)}
                    onDoubleClick={() => setOpen({ kind: "edit", notice: n })}
                  >
                    <td className="mono">
                      <strong>{n.no}</strong>
                    </td>
                    <td className="nt-line nt-subject">{n.subject}</td>
                    <td className="nt-line">{n.clause}</td>
                    <td className="nt-line">{n.recipient}</td>
                    <td className="mono">{n.eventDate ?? ""}</td>
                    <td className="mono" data-col="timeBar">
                      {n.timeBar ?? ""}
                    </td>
                    <td className="mono" data-col="sent">
                      {n.status === "draft" ? "" : (n.date ?? "")}
                    </td>
                    <td data-col="status">{labelOf(NOTICE_STATUS_LABELS, n.status)}</td>
                    <td data-col="state" className="nt-state">
                      {bar && <span className={bar.className}>{bar.text}</span>}
                    </td>
                    <td className="nt-last">
                      <button type="button" className="btn btn-quiet" disabled={writing.busy} onClick={() => askThenWrite(n)}>
                        Letter…
                      </button>
                      {canWrite && (
                        <button type="button" className="btn btn-quiet" onClick={() => setOpen({ kind: "delete", notice: n })}>
                          Delete
                        </button>
                      )}
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        )}
        {view.data && notices.length === 0 && <p className="aw-empty">No notices yet. Choose a template to draft one.</p>}
        {view.data && (
          <p className="muted nt-hint">
            The time-bar is the event date plus the template's notice period. A notice counts as given on the date it is sent. A sent notice linked to a claim gives
            the claim its notice date only when the claims register has none for it; a date already there is kept.
          </p>
        )}
      </div>

      {open?.kind === "edit" && (
        <NoticeEditor
          notice={latestOf(notices, open.notice)}
          claims={view.data?.claims ?? []}
          conflict={view.notice}
          version={view.version}
          readOnly={readOnlyReason(shell, "notices")}
          save={(notice) => view.change((version) => saveNotice({ projectId: props.project.id, version, notice }))}
          onSaved={() => setOpen(null)}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "delete" && open.notice.id !== null && (
        <ConfirmChange
          title="Delete notice"
          text={`Delete notice ${open.notice.no}?`}
          action="Delete"
          change={view.change}
          run={(version) => deleteNotice({ id: open.notice.id ?? 0, version })}
          onDone={() => setOpen(null)}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "placeholders" && (
        <ConfirmDialog
          title="Placeholders left"
          text={placeholderQuestion(open.notice.no, open.left)}
          action="Write letter…"
          run={async () => undefined}
          onDone={() => {
            setOpen(null);
            void writeLetter(open.notice);
          }}
          onClose={() => setOpen(null)}
        />
      )}
    </>
  );
}
