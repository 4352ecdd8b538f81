// The dashboard's manual inputs of one project: a tab per input type with
// its rows; rows added, edited and deleted (after a question); the inputs workbook written and a
// filled one uploaded after a preview of what it would do. The list and the
// project's version are read together and every write quotes that version,
// so a change made meanwhile by someone else is never overwritten unseen.
import { useState } from "react";
import {
  deleteDashboardInput,
  downloadDashboardInputs,
  listDashboardInputs,
  saveDashboardInput,
  uploadDashboardInputs,
  type DashboardInputKind,
  type InputField,
  type InputRow,
  type InputType,
  type UploadSummary,
} from "../../generated/bindings";
import { money } from "../../lib/decimalText";
import { listKeyHandler } from "../../lib/listKeys";
import { WORKBOOK_FILES, XLSX_FILES } from "../../lib/fileDialogs";
import { saveFileStep } from "../../lib/fileSteps";
import { fileName } from "../../lib/paths";
import { changeValue } from "../../lib/projectVersion";
import { useShell } from "../../lib/shellApi";
import { ConfirmChange } from "../../lib/ui/ConfirmDialog";
import { Dialog } from "../../lib/ui/Dialog";
import { DialogButtons, FormDialog } from "../../lib/ui/FormDialog";
import { Notices } from "../../lib/ui/Notices";
import { useProjectVersion } from "../../lib/useProjectVersion";
import { useSubmit } from "../../lib/useSubmit";
import { InputEditor } from "./InputEditor";
import { previewLine, shownFields, tabLabel } from "./inputsModel";
import "./dashboard.css";

// The row as it was opened; after a newer copy is loaded the editor shows the
// newer values under what the user typed.
type Editing = { id: number | null; values: Record<string, string> | null };
type Preview = { path: string; version: number; summaries: UploadSummary[] };

export function InputsDialog(props: { projectId: number; canWrite: boolean; tab: DashboardInputKind; onChanged: () => void; onClose: () => void }) {
  const shell = useShell();
  const view = useProjectVersion(props.projectId, (projectId) => listDashboardInputs({ projectId }));
  const [tab, setTab] = useState<DashboardInputKind>(props.tab);
  const [editing, setEditing] = useState<Editing | null>(null);
  const [preview, setPreview] = useState<Preview | null>(null);
  const [deleting, setDeleting] = useState<InputRow | null>(null);
  const acting = useSubmit();

  const types = view.data?.types ?? [];
  const type = types.find((t) => t.key === tab) ?? null;
  const rows = view.data?.rows[tab] ?? [];

  const changed = (out: Parameters<typeof changeValue>[0]) => {
    const value = changeValue(out);
    props.onChanged();
    return value;
  };

  const download = () =>
    void saveFileStep(
      shell,
      acting,
      { title: "Download template / data", defaultName: "Dashboard inputs.xlsx", filters: [XLSX_FILES], confirm: "Save" },
      (path) => downloadDashboardInputs({ projectId: props.projectId, path }),
      (path) => `Saved ${fileName(path)}.`,
    );

  const upload = async () => {
    acting.setError(null);
    const path = await shell.pickFile({ title: "Upload from Excel", filters: [WORKBOOK_FILES], confirm: "Open" });
    const version = view.version;
    if (path === null || version === null) return;
    await acting.run(async () => {
      const summaries = await uploadDashboardInputs({ projectId: props.projectId, version, path, apply: false });
      setPreview({ path, version, summaries });
    });
  };

  const applyUpload = (p: Preview) => {
    setPreview(null);
    // The preview's version: a change made since it was read is a conflict, not overwritten.
    void acting.run(async () =>
      changed(await view.change(() => uploadDashboardInputs({ projectId: props.projectId, version: p.version, path: p.path, apply: true }))),
    );
  };

  // The row is named by its first field that holds something.
  const rowName = (row: InputRow) => {
    const named = type
      ? shownFields(type)
          .map((f) => row.values[f.key])
          .find((v) => v !== undefined && v.trim() !== "")
      : undefined;
    return named === undefined ? "this row" : `“${named}”`;
  };

  return (
    <Dialog
      title="Dashboard inputs"
      testId="inputs-dialog"
      width={1200}
      onClose={props.onClose}
      footer={
        <button type="button" className="btn" onClick={props.onClose}>
          Close
        </button>
      }
    >
      <div className="tabs dash-input-tabs" role="tablist">
        {types.map((t) => (
          <button key={t.key} type="button" role="tab" className="tab" aria-selected={t.key === tab} onClick={() => setTab(t.key)}>
            {tabLabel(t, view.data?.rows[t.key])}
          </button>
        ))}
      </div>
      <div className="aw-bar" role="toolbar" aria-label="Input actions">
        <button type="button" className="btn" disabled={acting.busy || !view.data} onClick={download}>
          Download template / data
        </button>
        {props.canWrite && (
          <>
            <button type="button" className="btn" disabled={acting.busy || view.version === null} onClick={() => void upload()}>
              Upload from Excel…
            </button>
            <button type="button" className="btn btn-primary" disabled={!type} onClick={() => setEditing({ id: null, values: null })}>
              Add row
            </button>
          </>
        )}
      </div>
      <Notices conflict={view.notice} dialogOpen={editing !== null} error={acting.error ?? view.error} errorId="inputs-error" />
      {type && <RowsTable type={type} rows={rows} canWrite={props.canWrite} onEdit={(r) => setEditing({ id: r.id, values: r.values })} onDelete={setDeleting} />}

      {editing && type && (
        <InputEditor
          type={type}
          id={editing.id}
          values={editing.id === null ? null : (rows.find((r) => r.id === editing.id)?.values ?? editing.values)}
          notice={view.notice}
          save={(values) => view.change((version) => saveDashboardInput({ projectId: props.projectId, version, kind: type.key, id: editing.id, values }))}
          onSaved={() => {
            setEditing(null);
            props.onChanged();
          }}
          onClose={() => setEditing(null)}
        />
      )}
      {deleting && type && (
        <ConfirmChange
          title="Delete input"
          text={`Delete ${rowName(deleting)} from ${type.label}?`}
          action="Delete"
          change={view.change}
          run={(version) => deleteDashboardInput({ projectId: props.projectId, version, kind: type.key, id: deleting.id })}
          onDone={() => {
            setDeleting(null);
            props.onChanged();
          }}
          onClose={() => setDeleting(null)}
        />
      )}
      {preview && (
        <Dialog
          title="Upload from Excel"
          testId="upload-preview"
          onClose={() => setPreview(null)}
          footer={<DialogButtons action="Upload" onCancel={() => setPreview(null)} onAction={() => applyUpload(preview)} />}
        >
          <p className="muted">{fileName(preview.path)}</p>
          <ul className="dash-preview">
            {preview.summaries.map((s) => (
              <li key={s.kind}>{previewLine(s)}</li>
            ))}
          </ul>
        </Dialog>
      )}
    </Dialog>
  );
}

// Texts wrap so a row's every field and its Delete fit the dialog; figures,
// dates and the reference stay on one line.
const CELL_CLASS: Record<InputField["kind"], string | undefined> = {
  text: "wrap",
  long: "wrap",
  date: "mono",
  money: "num mono",
  pct: undefined,
  int: undefined,
  select: undefined,
};

function RowsTable(props: { type: InputType; rows: InputRow[]; canWrite: boolean; onEdit: (row: InputRow) => void; onDelete: (row: InputRow) => void }) {
  const fields = shownFields(props.type);
  // Arrows walk the rows; Enter edits the one selected, Delete deletes it.
  const [selected, setSelected] = useState<number | null>(null);
  const onKeyDown = listKeyHandler(
    props.rows,
    props.rows.findIndex((r) => r.id === selected),
    (r) => setSelected(r.id),
    props.canWrite ? { enter: props.onEdit, remove: props.onDelete } : {},
  );
  return (
    <div className="dash-input-scroll">
      <table
        className="grid dash-input-table"
        aria-label={props.type.label}
        data-testid="inputs-table"
        tabIndex={0}
        onKeyDown={(e) => e.target === e.currentTarget && onKeyDown(e)}
      >
        <thead>
          <tr>
            {fields.map((f) => (
              <th key={f.key} className={f.kind === "money" ? "num" : undefined}>
                {f.label}
              </th>
            ))}
            {props.canWrite && <th />}
          </tr>
        </thead>
        <tbody>
          {props.rows.map((r) => (
            <tr
              key={r.id}
              data-id={r.id}
              aria-selected={r.id === selected}
              onClick={() => setSelected(r.id)}
              onDoubleClick={() => props.canWrite && props.onEdit(r)}
            >
              {fields.map((f) => (
                <td key={f.key} data-col={f.key} className={f.key === "ref" ? "mono" : CELL_CLASS[f.kind]} title={r.values[f.key]}>
                  {f.kind === "money" ? (
                    money(r.values[f.key] || null)
                  ) : f.kind === "long" ? (
                    <span className="dash-input-long">{r.values[f.key]}</span>
                  ) : (
                    r.values[f.key]
                  )}
                </td>
              ))}
              {props.canWrite && (
                <td className="dash-input-last">
                  <button type="button" className="btn btn-quiet" onClick={() => props.onDelete(r)}>
                    Delete
                  </button>
                </td>
              )}
            </tr>
          ))}
        </tbody>
      </table>
      {props.rows.length === 0 && <p className="aw-empty">No rows yet.</p>}
    </div>
  );
}
