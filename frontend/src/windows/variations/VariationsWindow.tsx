// Variations (VO): the open project's variation register, the chosen
// variation's lines, and its moves through draft, pending, approved and
// rejected. Approval writes the lines into the BoQ; reopening takes them out.
// With read access the register can be read and exported, nothing more.
import { WindowFrame } from "../../lib/ui/WindowFrame";
import { useCallback, useEffect, useState } from "react";
import {
  deleteVoLine,
  exportVoRegister,
  getVariation,
  listItemChoices,
  listVariations,
  loadBoq,
  transitionVo,
  type BoqView,
  type ItemChoice,
  type VariationDetail,
  type VariationRow,
  type VoLineRow,
  type VoAction,
} from "../../generated/bindings";
import { localToday } from "../../lib/dates";
import { linkedRefOf } from "../../lib/itemChoices";
import { listKeyHandler } from "../../lib/listKeys";
import { labelOf, VO_ACTION_LABELS, VO_INTEGRATION_LABELS, VO_LINE_MODE_LABELS, VARIATION_STATUS_LABELS } from "../../lib/labels";
import { changeValue, type ChangeOutcome } from "../../lib/projectVersion";
import { useProjectVersion } from "../../lib/useProjectVersion";
import { latestOf } from "../../lib/useTypedForm";
import { useSubmit } from "../../lib/useSubmit";
import { DateField } from "../../lib/ui/Field";
import { WindowNotices } from "../../lib/ui/Notices";
import { FormDialog } from "../../lib/ui/FormDialog";
import { Icon } from "../../lib/ui/icons";
import { readOnlyReason, useShell, type OpenProject, type WindowProps } from "../../lib/shellApi";
import { formatNumber, money, rateText } from "../../lib/decimalText";
import { ConfirmDialog, ConfirmChange } from "../../lib/ui/ConfirmDialog";
import { LineDialog } from "./LineDialog";
import { VariationDialog } from "./VariationDialog";
import { DATED_ACTIONS, allowedActions, integratedText, isLocked, nextVoRef } from "./variationModel";
import "./variations.css";
import { exportWorkbook } from "../../lib/fileSteps";
import { Toolbar } from "../../lib/ui/Toolbar";
import { SEPARATOR } from "../../lib/ui/PopupMenu";

type Open =
  | { kind: "new" }
  | { kind: "edit"; row: VariationRow }
  | { kind: "line"; line: VoLineRow | null }
  | { kind: "deleteLine"; line: VoLineRow }
  | { kind: "move"; action: VoAction; row: VariationRow }
  | null;

export function VariationsWindow(_props: WindowProps) {
  return (
    <WindowFrame testId="variations-window" work="to work on its variations">
      {(project) => <Register key={project.id} project={project} />}
    </WindowFrame>
  );
}

const loadRows = (projectId: number) => listVariations({ projectId });

function Register(props: { project: OpenProject }) {
  const shell = useShell();
  const canWrite = shell.canWrite("variations");
  const vo = useProjectVersion(props.project.id, loadRows);
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const [detail, setDetail] = useState<VariationDetail | null>(null);
  // The lines' items by the window's own right, read with the lines, so one
  // deleted since is named marked from the first answer.
  const [choices, setChoices] = useState<ItemChoice[] | null>(null);
  const [boq, setBoq] = useState<BoqView | null>(null);
  const [open, setOpen] = useState<Open>(null);
  const acting = useSubmit();

  const rows = vo.data ?? [];
  const index = rows.findIndex((r) => r.id === selectedId);
  const selected = index >= 0 ? rows[index] : null;

  // The chosen variation's lines follow every load of the register.
  const loadDetail = useCallback(async () => {
    if (selectedId === null) return setDetail(null);
    try {
      const [d, items] = await Promise.all([getVariation({ id: selectedId }), listItemChoices({ projectId: props.project.id, window: "variations" })]);
      setChoices(items);
      setDetail(d);
    } catch {
      setDetail(null);
    }
  }, [selectedId, props.project.id]);
  useEffect(() => {
    void loadDetail();
  }, [loadDetail, vo.data]);

  // Bills and items for the pickers; only an editor needs them.
  useEffect(() => {
    if (!canWrite || vo.version === null) return;
    loadBoq({ projectId: props.project.id })
      .then(setBoq)
      .catch(() => setBoq(null));
  }, [canWrite, props.project.id, vo.version]);

  const move = (action: VoAction, row: VariationRow, on: string | null) => vo.change((version) => transitionVo({ id: row.id, version, action, on }));

  const startMove = (action: VoAction) => {
    if (!selected) return;
    if (action === "delete" || DATED_ACTIONS.includes(action)) return setOpen({ kind: "move", action, row: selected });
    void acting.run(async () => changeValue(await move(action, selected, null)));
  };

  const exportRegister = () =>
    exportWorkbook(shell, acting, `${props.project.code.trim() || "VO"} VO register.xlsx`, (path) => exportVoRegister({ projectId: props.project.id, path }));

  const editable = canWrite && selected !== null && !isLocked(selected);
  // A locked order is not edited, so Enter on it is left alone; without
  // write access Enter opens the order to be read.
  const opens = (r: VariationRow) => !canWrite || !isLocked(r);
  const onKeyDown = listKeyHandler(rows, index, (r) => setSelectedId(r.id), selected && opens(selected) ? { enter: (row) => setOpen({ kind: "edit", row }) } : {});
  const lineChange = (run: (version: number) => Promise<number>) => vo.change(run);

  return (
    <>
      <Toolbar
        label="Variation actions"
        items={
          canWrite
            ? [
                { label: "New VO", tone: "primary" as const, disabled: vo.data === null, action: () => setOpen({ kind: "new" }) },
                { label: "Edit VO", disabled: !editable, action: () => selected && setOpen({ kind: "edit", row: selected }) },
                SEPARATOR,
                ...(selected
                  ? allowedActions(selected.status).map((a) => ({
                      label: VO_ACTION_LABELS[a],
                      tone: a === "delete" ? ("danger" as const) : undefined,
                      disabled: acting.busy,
                      action: () => startMove(a),
                    }))
                  : []),
              ]
            : []
        }
        end={
          <>
            <span className="muted vo-project">
              <span className="mono">{props.project.code}</span>
              {vo.version !== null && ` · version ${vo.version}`}
            </span>
            <button type="button" className="btn" disabled={acting.busy} onClick={() => void exportRegister()}>
              Export to Excel…
            </button>
            <button type="button" className="btn btn-quiet" onClick={() => void vo.reload().catch(() => undefined)} title="Refresh">
              <Icon name="refresh" size={14} /> Refresh
            </button>
          </>
        }
      />
      <WindowNotices notice={vo.notice} error={acting.error ?? vo.error} dialogOpen={open !== null} />
      <div className="aw-scroll vo-body">
        {vo.data && rows.length > 0 && (
          <table className="grid" tabIndex={0} onKeyDown={onKeyDown} aria-label="Variations" data-testid="vo-list">
            <thead>
              <tr>
                <th>Ref.</th>
                <th>Title</th>
                <th>Date</th>
                <th>Status</th>
                <th>Integration</th>
                <th>Approved</th>
                <th className="num">Amount</th>
                <th className="num">Lines</th>
                <th className="num">Age</th>
                <th>Integrated</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((r) => (
                <tr
                  key={r.id}
                  aria-selected={r.id === selectedId}
                  data-vo={r.ref}
                  title={r.reason || undefined}
                  onClick={() => setSelectedId(r.id)}
                  onDoubleClick={() => opens(r) && setOpen({ kind: "edit", row: r })}
                >
                  <td className="mono">{r.ref}</td>
                  <td className="wrap vo-text">{r.title}</td>
                  <td className="mono">{r.date}</td>
                  <td data-testid="vo-status">{labelOf(VARIATION_STATUS_LABELS, r.status)}</td>
                  <td>{labelOf(VO_INTEGRATION_LABELS, r.integration)}</td>
                  <td className="mono">{r.approvedDate ?? "—"}</td>
                  <td className="num mono" data-testid="vo-amount">
                    {money(r.amount)}
                  </td>
                  <td className="num">{r.lines}</td>
                  <td className="num">{r.ageDays ?? "—"}</td>
                  <td data-testid="vo-integrated">{integratedText(r)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
        {vo.data && rows.length === 0 && (
          <p className="aw-empty">{canWrite ? "No variations yet. Raise the first one with New VO." : "This project has no variations yet."}</p>
        )}
        {selected && detail && detail.row.id === selected.id && (
          <Lines
            detail={detail}
            choices={choices}
            editable={editable}
            onAdd={() => setOpen({ kind: "line", line: null })}
            onEdit={(line) => setOpen({ kind: "line", line })}
            onDelete={(line) => setOpen({ kind: "deleteLine", line })}
          />
        )}
      </div>

      {(open?.kind === "new" || open?.kind === "edit") && (
        <VariationDialog
          projectId={props.project.id}
          row={open.kind === "edit" ? latestOf(rows, open.row) : null}
          nextRef={nextVoRef(rows.map((r) => r.ref))}
          bills={boq?.bills ?? []}
          change={vo.change}
          notice={vo.notice}
          readOnly={readOnlyReason(shell, "variations")}
          onSaved={(id) => {
            setSelectedId(id);
            setOpen(null);
          }}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "line" && selected && (
        <LineDialog
          variationId={selected.id}
          line={latestOf(detail?.lines, open.line)}
          items={(boq?.items ?? []).filter((i) => !i.isSummary)}
          choices={choices}
          change={lineChange}
          notice={vo.notice}
          onSaved={() => setOpen(null)}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "deleteLine" && (
        <ConfirmChange
          title="Delete line"
          text={`Delete the line "${open.line.description}"?`}
          action="Delete line"
          change={vo.change}
          run={(version) => deleteVoLine({ id: open.line.id ?? 0, version })}
          onDone={() => setOpen(null)}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "move" && open.action === "delete" && (
        <ConfirmDialog
          title="Delete variation"
          text={`Delete the variation ${open.row.ref} – ${open.row.title}?`}
          action="Delete"
          run={async () => changeValue(await move("delete", open.row, null))}
          onDone={() => {
            setOpen(null);
            setSelectedId(null);
          }}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "move" && open.action !== "delete" && (
        <DatedMove action={open.action} row={open.row} notice={vo.notice} run={(on) => move(open.action, open.row, on)} onClose={() => setOpen(null)} />
      )}
    </>
  );
}

function Lines(props: {
  detail: VariationDetail;
  choices: ItemChoice[] | null;
  editable: boolean;
  onAdd: () => void;
  onEdit: (l: VoLineRow) => void;
  onDelete: (l: VoLineRow) => void;
}) {
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const selected = props.detail.lines.find((l) => l.id === selectedId) ?? null;
  return (
    <section className="vo-lines" data-testid="vo-lines">
      <div className="vo-lines-head">
        <h3>
          Lines of <span className="mono">{props.detail.row.ref}</span>
        </h3>
        {props.editable && (
          <>
            <button type="button" className="btn" onClick={props.onAdd}>
              Add line
            </button>
            <button type="button" className="btn" disabled={!selected} onClick={() => selected && props.onEdit(selected)}>
              Edit line
            </button>
            <button type="button" className="btn" disabled={!selected} onClick={() => selected && props.onDelete(selected)}>
              Delete line
            </button>
          </>
        )}
      </div>
      {props.detail.lines.length === 0 ? (
        <p className="muted">No lines yet.</p>
      ) : (
        <table className="grid" aria-label="Lines">
          <thead>
            <tr>
              <th>Mode</th>
              <th>BOQ item</th>
              <th>Description</th>
              <th>Unit</th>
              <th className="num">Qty</th>
              <th className="num">Rate</th>
              <th className="num">Original rate</th>
              <th className="num">Amount</th>
            </tr>
          </thead>
          <tbody>
            {props.detail.lines.map((l) => (
              <tr key={l.id ?? 0} aria-selected={l.id === selectedId} onClick={() => setSelectedId(l.id)} onDoubleClick={() => props.editable && props.onEdit(l)}>
                <td>{labelOf(VO_LINE_MODE_LABELS, l.mode)}</td>
                <td className="mono">{linkedRefOf(props.choices, l.boqItemId, l.itemRef) || "—"}</td>
                <td className="wrap vo-text">{l.description}</td>
                <td>{l.unit}</td>
                <td className="num mono">{formatNumber(l.qty)}</td>
                <td className="num mono">{rateText(l.rate)}</td>
                <td className="num mono">{l.originalRate === null ? "—" : rateText(l.originalRate)}</td>
                <td className="num mono" data-testid="line-amount">
                  {money(l.amount)}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}

// Approval and rejection on a date the user confirms, today unless changed.
function DatedMove(props: { action: VoAction; row: VariationRow; notice: string | null; run: (on: string) => Promise<ChangeOutcome<null>>; onClose: () => void }) {
  const [on, setOn] = useState(localToday());
  const s = useSubmit({ leaves: true });
  return (
    <FormDialog
      title={`${VO_ACTION_LABELS[props.action]} ${props.row.ref}`}
      testId="vo-move-dialog"
      width={380}
      action={VO_ACTION_LABELS[props.action]}
      busy={s.busy}
      notice={props.notice}
      error={s.error}
      onSubmit={() =>
        void s.run(async () => {
          changeValue(await props.run(on));
          props.onClose();
        })
      }
      onClose={props.onClose}
    >
      <DateField label="Date" value={on} onChange={setOn} />
    </FormDialog>
  );
}
