// Commercial registers: the nine registers of the open project, one tab each,
// with their evaluated rows, warnings and money totals. Rows are added,
// edited and deleted here under the project's version lock; the price
// adjustment tab also holds the project's weights.
import { useEffect, useRef, useState } from "react";
import {
  deleteRegisterRow,
  exportRegister,
  listRegister,
  newRegisterRef,
  saveRegisterRow,
  setPriceWeights,
  type RegisterRowView,
  type RegisterView,
  type RegisterKey,
} from "../../generated/bindings";
import { changeValue } from "../../lib/projectVersion";
import { useProjectVersion } from "../../lib/useProjectVersion";
import { useSubmit } from "../../lib/useSubmit";
import { WindowNotices } from "../../lib/ui/Notices";
import { XLSX_FILES } from "../../lib/fileDialogs";
import { readOnlyReason, useShell, type OpenProject, type WindowProps } from "../../lib/shellApi";
import { ConfirmChange } from "../../lib/ui/ConfirmDialog";
import { listKeyHandler } from "../../lib/listKeys";
import { RowEditor, type RowDraft } from "./RowEditor";
import { cellClass, cellText, exportFileName, flagClass, isNumeric, matchesFilter, shownColumns, tabLabel, weightsChanged } from "./registersModel";
import "./registers.css";
import { WindowFrame, NoProject } from "../../lib/ui/WindowFrame";
import { onlyProject } from "../../lib/singleProject";
import { saveFileStep } from "../../lib/fileSteps";

export function RegistersWindow(props: WindowProps) {
  const shell = useShell();
  const { project, message } = onlyProject(shell.openProjects, "commercial registers");
  return (
    <WindowFrame testId="registers-window">
      {project ? <Registers key={project.id} project={project} initial={props.intent === "claims" ? "claims" : "risk"} /> : <NoProject>{message}</NoProject>}
    </WindowFrame>
  );
}

type Open = { kind: "edit"; row: RowDraft } | { kind: "delete"; row: RegisterRowView } | null;

function Registers(props: { project: OpenProject; initial: RegisterKey }) {
  const shell = useShell();
  const canWrite = shell.canWrite("registers");
  const [key, setKey] = useState(props.initial);
  const keyRef = useRef(key);
  keyRef.current = key;
  const view = useProjectVersion(props.project.id, (projectId) => listRegister({ projectId, register: keyRef.current }));
  const [filter, setFilter] = useState("");
  const [open, setOpen] = useState<Open>(null);
  const [weights, setWeights] = useState<string[]>([]);
  const exporting = useSubmit();
  const savingWeights = useSubmit();

  // The hook loads the first tab itself; a later tab is loaded when chosen.
  const first = useRef(true);
  const { reload } = view;
  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    reload().catch(() => undefined);
  }, [key, reload]);

  const data: RegisterView | null = view.data && view.data.def.key === key ? view.data : null;
  const loadedWeights = data?.weights ?? null;
  useEffect(() => {
    setWeights(loadedWeights ? [...loadedWeights] : []);
  }, [loadedWeights]);

  const rows = data ? data.rows.filter((r) => matchesFilter(r, filter)) : [];
  // Arrows walk the rows; Enter edits the one chosen, Delete deletes it.
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const onKeyDown = listKeyHandler(
    rows,
    rows.findIndex((r) => r.id === selectedId),
    (r) => setSelectedId(r.id),
    canWrite ? { enter: (r) => editRow(r), remove: (r) => setOpen({ kind: "delete", row: r }) } : { enter: (r) => editRow(r) },
  );
  const cols = data ? shownColumns(data.def) : [];
  const hasTotals = data !== null && Object.keys(data.totals).length > 0;

  const newRow = async () => {
    if (!data) return;
    const ref = await newRegisterRef({ projectId: props.project.id, register: key }).catch(() => "");
    setOpen({ kind: "edit", row: { id: null, ref, status: data.def.statuses[0] ?? "", values: {} } });
  };

  const draftOf = (r: RegisterRowView): RowDraft => ({ id: r.id, ref: r.ref, status: r.status, values: { ...r.values } });
  // Without write access the row opens to be read.
  const editRow = (r: RegisterRowView) => setOpen({ kind: "edit", row: draftOf(r) });
  // The row being edited as last read, so the editor follows it.
  const latestDraft = (row: RowDraft): RowDraft => {
    const stored = row.id === null ? undefined : data?.rows.find((r) => r.id === row.id);
    return stored ? draftOf(stored) : row;
  };

  const exportIt = async () => {
    if (!data) return;
    await saveFileStep(
      shell,
      exporting,
      { title: "Export register", defaultName: exportFileName(props.project.code, data.def.name), filters: [XLSX_FILES], confirm: "Export" },
      (path) => exportRegister({ projectId: props.project.id, register: key, path }),
      () => `Exported ${data.def.name}.`,
    );
  };

  const saveWeights = () =>
    void savingWeights.run(async () => {
      changeValue(
        await view.change((version) => setPriceWeights({ projectId: props.project.id, version, weights: [weights[0], weights[1], weights[2], weights[3]] })),
      );
    });

  const registers = view.data?.registers ?? [];
  return (
    <>
      <div className="tabs aw-tabs reg-tabs" role="tablist">
        {registers.map(([k, name, count]) => (
          <button key={k} type="button" role="tab" className="tab" aria-selected={k === key} data-register={k} onClick={() => setKey(k)}>
            {tabLabel(name, count)}
          </button>
        ))}
      </div>
      <div className="aw-bar reg-bar" role="toolbar" aria-label="Register actions">
        {canWrite && (
          <button type="button" className="btn btn-primary" disabled={!data} onClick={() => void newRow()}>
            New row
          </button>
        )}
        <input className="input reg-filter" placeholder="Filter" aria-label="Filter" value={filter} onChange={(e) => setFilter(e.target.value)} />
        <button type="button" className="btn" disabled={!data || data.rows.length === 0 || exporting.busy} onClick={() => void exportIt()}>
          Export…
        </button>
        {data && key === "claims" && <span className="muted">Time-bar = event date + {data.noticeDays} days (project notice period)</span>}
        {data && weights.length === 4 && (
          <span className="reg-weights" data-testid="weights">
            Weights a / b / c / d
            {weights.map((w, i) => (
              <input
                key={i}
                className="input input-mono reg-weight"
                aria-label={`Weight ${"abcd"[i]}`}
                value={w}
                disabled={!canWrite}
                onChange={(e) => setWeights((ws) => ws.map((x, j) => (j === i ? e.target.value : x)))}
                onKeyDown={(e) => {
                  if (e.key === "Enter" && canWrite && weightsChanged(loadedWeights, weights)) saveWeights();
                }}
              />
            ))}
            {canWrite && weightsChanged(loadedWeights, weights) && (
              <button type="button" className="btn btn-primary" disabled={savingWeights.busy} onClick={saveWeights}>
                Save weights
              </button>
            )}
          </span>
        )}
      </div>
      <WindowNotices notice={view.notice} error={exporting.error ?? savingWeights.error ?? view.error} dialogOpen={open !== null} />
      <div className="aw-scroll">
        {data && (
          <table
            className="grid grid-close reg-table"
            aria-label={data.def.name}
            data-testid="register-table"
            tabIndex={0}
            onKeyDown={(e) => e.target === e.currentTarget && onKeyDown(e)}
          >
            <thead>
              <tr>
                <th>Ref.</th>
                {cols.map((c) => (
                  <th key={c.key} className={isNumeric(c.kind) ? "num" : undefined}>
                    {c.label}
                  </th>
                ))}
                <th>Status</th>
                <th />
              </tr>
            </thead>
            <tbody>
              {rows.map((r) => (
                <tr key={r.id} data-ref={r.ref} aria-selected={r.id === selectedId} onClick={() => setSelectedId(r.id)} onDoubleClick={() => editRow(r)}>
                  <td className="mono">{r.ref}</td>
                  {cols.map((c) => (
                    <td key={c.key} data-col={c.key} className={cellClass(c.kind, c.computed)}>
                      {cellText(c, r.values[c.key])}
                    </td>
                  ))}
                  <td className="reg-status">{r.status}</td>
                  <td className="reg-last">
                    {canWrite && (
                      <button type="button" className="btn btn-quiet" onClick={() => setOpen({ kind: "delete", row: r })}>
                        Delete
                      </button>
                    )}
                    {r.flag && (
                      <span className={`reg-flag ${flagClass(r.flagLevel)}`} data-testid="row-flag">
                        {r.flag}
                      </span>
                    )}
                  </td>
                </tr>
              ))}
              {rows.length > 0 && hasTotals && (
                <tr className="reg-total" data-testid="total-row">
                  <td>Total</td>
                  {cols.map((c) => (
                    <td key={c.key} data-col={c.key} className="num reg-figure">
                      {data.totals[c.key] !== undefined ? cellText({ ...c, kind: "money" }, data.totals[c.key]) : ""}
                    </td>
                  ))}
                  <td />
                  <td />
                </tr>
              )}
            </tbody>
          </table>
        )}
        {data && data.rows.length === 0 && <p className="aw-empty">No rows yet.</p>}
        {data && <p className="muted reg-hint">Columns in italics are computed. Double-click a row to edit it.</p>}
      </div>

      {open?.kind === "edit" && data && (
        <RowEditor
          def={data.def}
          row={latestDraft(open.row)}
          notice={view.notice}
          version={view.version}
          readOnly={readOnlyReason(shell, "registers")}
          save={(row) => view.change((version) => saveRegisterRow({ projectId: props.project.id, version, register: key, row }))}
          onSaved={() => setOpen(null)}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "delete" && (
        <ConfirmChange
          title="Delete row"
          text={`Delete ${open.row.ref}?`}
          action="Delete"
          change={view.change}
          run={(version) => deleteRegisterRow({ id: open.row.id, version })}
          onDone={() => setOpen(null)}
          onClose={() => setOpen(null)}
        />
      )}
    </>
  );
}
