// Thresholds & issues: the open project's CPI, SPI, VO-age and notice-period
// thresholds, saved under the version lock, and the issues they raise,
// refreshed on demand and worked one by one (status, assignee, note).
import { useCallback, useEffect, useState } from "react";
import { getThresholds, listIssues, refreshIssues, setThresholds, type IssueRow, type ThresholdsDto } from "../../generated/bindings";
import { listKeyHandler } from "../../lib/listKeys";
import { ISSUE_KIND_LABELS, ISSUE_LEVEL_LABELS, ISSUE_STATUS_LABELS, labelOf } from "../../lib/labels";
import { changeValue } from "../../lib/projectVersion";
import { useProjectVersion } from "../../lib/useProjectVersion";
import { useSubmit } from "../../lib/useSubmit";
import { wholeOf } from "../../lib/fieldRules";
import { DecimalField, WholeField } from "../../lib/ui/Field";
import { Notices } from "../../lib/ui/Notices";
import { Toolbar } from "../../lib/ui/Toolbar";
import { WindowFrame } from "../../lib/ui/WindowFrame";
import { useShell, type OpenProject, type WindowProps } from "../../lib/shellApi";
import { errorMessage } from "../../lib/errors";
import { IssueDialog } from "./IssueDialog";
import "./control.css";

export function ThresholdsWindow(_props: WindowProps) {
  return (
    <WindowFrame testId="thresholds-window" work="to see its thresholds and issues">
      {(project) => <ThresholdsAndIssues key={project.id} project={project} />}
    </WindowFrame>
  );
}

interface View {
  thresholds: ThresholdsDto;
  issues: IssueRow[];
}

const load = async (projectId: number): Promise<View> => {
  const [thresholds, issues] = await Promise.all([getThresholds({ projectId }), listIssues({ projectId })]);
  return { thresholds, issues };
};

type Form = { cpi: string; spi: string; voAge: string; noticeDays: string };
const formOf = (t: ThresholdsDto): Form => ({ cpi: t.cpi, spi: t.spi, voAge: String(t.voAge), noticeDays: String(t.noticeDays) });

function ThresholdsAndIssues(props: { project: OpenProject }) {
  const shell = useShell();
  const canWrite = shell.canWrite("thresholds");
  const projectId = props.project.id;
  const view = useProjectVersion(projectId, load);
  const [form, setForm] = useState<Form | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [all, setAll] = useState(false);
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const [editing, setEditing] = useState<IssueRow | null>(null);
  const save = useSubmit();

  // What the user typed is kept across reloads; the form starts from the first read.
  useEffect(() => {
    if (view.data && form === null) setForm(formOf(view.data.thresholds));
  }, [view.data, form]);

  const set = (key: keyof Form) => (value: string) => setForm((f) => (f ? { ...f, [key]: value } : f));
  const submit = () =>
    void save.run(async () => {
      if (!form) return;
      const thresholds: ThresholdsDto = {
        cpi: form.cpi,
        spi: form.spi,
        voAge: wholeOf("VO age", form.voAge),
        noticeDays: wholeOf("Notice period", form.noticeDays),
      };
      changeValue(await view.change((version) => setThresholds({ projectId, version, thresholds })));
      setMessage("Thresholds saved.");
    });

  const refresh = useCallback(async () => {
    setError(null);
    try {
      const created = await refreshIssues({ projectId });
      setMessage(`${created} new issue(s).`);
      await view.reload();
    } catch (e) {
      setError(errorMessage(e));
    }
  }, [projectId, view]);

  const issues = (view.data?.issues ?? []).filter((i) => all || i.status === "open" || i.status === "assigned");
  const index = issues.findIndex((i) => i.id === selectedId);
  const selected = index >= 0 ? issues[index] : null;
  const onKeyDown = listKeyHandler(issues, index, (i) => setSelectedId(i.id), canWrite ? { enter: (i) => setEditing(i) } : {});

  return (
    <>
      <Toolbar
        label="Issue actions"
        items={
          canWrite
            ? [
                { label: "Refresh issues", tone: "primary", action: () => void refresh() },
                { label: "Edit issue…", disabled: !selected, action: () => selected && setEditing(selected) },
              ]
            : []
        }
        project={{ code: props.project.code, version: view.version, onRefresh: () => void view.reload().catch(() => undefined) }}
      />
      <Notices conflict={view.notice} error={error ?? view.error} errorId="window-error" info={message} infoId="thresholds-message" />
      {form && (
        <form
          className="ctl-thresholds"
          aria-label="Thresholds"
          noValidate
          onSubmit={(e) => {
            e.preventDefault();
            submit();
          }}
        >
          <DecimalField label="CPI" value={form.cpi} onChange={set("cpi")} mono readOnly={!canWrite} />
          <DecimalField label="SPI" value={form.spi} onChange={set("spi")} mono readOnly={!canWrite} />
          <WholeField label="VO age" unit="days" value={form.voAge} onChange={set("voAge")} readOnly={!canWrite} />
          <WholeField label="Notice period" unit="days" value={form.noticeDays} onChange={set("noticeDays")} readOnly={!canWrite} />
          {canWrite && (
            <button type="submit" className="btn btn-primary" disabled={save.busy}>
              Save
            </button>
          )}
          {save.error && (
            <span className="field-note" role="alert" data-testid="thresholds-error">
              {save.error}
            </span>
          )}
        </form>
      )}
      <div className="ctl-issues-bar inline-choice" role="radiogroup" aria-label="Issues shown">
        <label>
          <input type="radio" name="issues-shown" checked={!all} onChange={() => setAll(false)} />
          Active
        </label>
        <label>
          <input type="radio" name="issues-shown" checked={all} onChange={() => setAll(true)} />
          All
        </label>
      </div>
      <div className="aw-scroll">
        {view.data && issues.length > 0 && (
          <table className="grid" tabIndex={0} onKeyDown={onKeyDown} aria-label="Issues" data-testid="issue-list">
            <thead>
              <tr>
                <th>Level</th>
                <th>Kind</th>
                <th>Issue</th>
                <th>Detail</th>
                <th>Status</th>
                <th>Assignee</th>
                <th>Note</th>
                <th>Raised</th>
                <th>Closed</th>
              </tr>
            </thead>
            <tbody>
              {issues.map((i) => (
                <tr
                  key={i.id}
                  data-issue={i.key}
                  aria-selected={i.id === selectedId}
                  onClick={() => setSelectedId(i.id)}
                  onDoubleClick={() => canWrite && setEditing(i)}
                >
                  <td>{labelOf(ISSUE_LEVEL_LABELS, i.level)}</td>
                  <td>{labelOf(ISSUE_KIND_LABELS, i.kind)}</td>
                  <td className="wrap">{i.title}</td>
                  <td className="wrap">{i.detail}</td>
                  <td data-testid="issue-status">{labelOf(ISSUE_STATUS_LABELS, i.status)}</td>
                  <td data-testid="issue-assignee">{i.assignee ?? (i.assigneeId === null ? "" : "A user no longer listed")}</td>
                  <td className="wrap">{i.note}</td>
                  <td className="mono">{i.createdAt.slice(0, 10)}</td>
                  <td className="mono">{i.closedAt?.slice(0, 10) ?? ""}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
        {view.data && issues.length === 0 && <p className="aw-empty">{all ? "This project has no issues." : "No active issues."}</p>}
      </div>
      {editing && (
        <IssueDialog
          projectId={projectId}
          issue={editing}
          onClose={() => setEditing(null)}
          onSaved={() => {
            setEditing(null);
            view.reload().catch(() => undefined);
          }}
        />
      )}
    </>
  );
}
