// The analyses of the open project by item, newest version first; the chosen
// analysis's header and lines edited in place with its build-up read back
// after each save; new analyses, copies, deletion and adoption into the BoQ.
import { useCallback, useEffect, useRef, useState, type KeyboardEvent } from "react";
import {
  adoptRateAnalysis,
  deleteRateAnalysis,
  deleteRateAnalysisLine,
  getRateAnalysis,
  listItemChoices,
  listRateAnalyses,
  loadBoq,
  newRateAnalysis,
  saveRateAnalysis,
  saveRateAnalysisLine,
  type AnalysisDetail,
  type AnalysisLine,
  type AnalysisRow,
  type ItemChoice,
  type ItemRow,
  ANALYSIS_LINE_KIND_VALUES,
} from "../../generated/bindings";
import { errorMessage } from "../../lib/errors";
import { differsFrom, followStored, typedFrom, type Typed } from "../../lib/followStored";
import { linkedRefOf } from "../../lib/itemChoices";
import { listKeyHandler } from "../../lib/listKeys";
import { labelOf, ANALYSIS_LINE_KIND_LABELS } from "../../lib/labels";
import { changeValue, type ChangeOutcome } from "../../lib/projectVersion";
import { useProjectVersion } from "../../lib/useProjectVersion";
import { useSubmit } from "../../lib/useSubmit";
import { DecimalField, Field, Labelled } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { Notice } from "../../lib/ui/Notice";
import { WindowNotices } from "../../lib/ui/Notices";
import type { OpenProject } from "../../lib/shellApi";
import { formatNumber, money, rateText } from "../../lib/decimalText";
import { shortTimestamp } from "../../lib/format";
import { ConfirmChange } from "../../lib/ui/ConfirmDialog";
import { BUILD_UP, blankLine, lineToSave } from "./rateModel";
import { Toolbar } from "../../lib/ui/Toolbar";

type Open = { kind: "new" } | { kind: "delete"; row: AnalysisRow } | { kind: "adopt"; row: AnalysisRow } | { kind: "deleteLine"; line: AnalysisLine } | null;
type Change = <R>(run: (version: number) => Promise<R>) => Promise<ChangeOutcome<R>>;

// The analyses with their items by the window's own right, so one whose item
// was deleted since is named marked from the first answer.
const loadRows = async (projectId: number) => {
  const [rows, items] = await Promise.all([listRateAnalyses({ projectId }), listItemChoices({ projectId, window: "rate_analysis" })]);
  return { rows, items };
};

const itemRefOf = (items: ItemChoice[] | null, r: AnalysisRow) => linkedRefOf(items, r.itemId, r.itemRef);

export function AnalysesTab(props: { project: OpenProject; canWrite: boolean }) {
  const ra = useProjectVersion(props.project.id, loadRows);
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const [detail, setDetail] = useState<AnalysisDetail | null>(null);
  const [open, setOpen] = useState<Open>(null);

  const rows = ra.data?.rows ?? [];
  const items = ra.data?.items ?? null;
  const index = rows.findIndex((r) => r.id === selectedId);
  const selected = index >= 0 ? rows[index] : null;

  // The chosen analysis follows every load of the list, so its build-up is fresh after each save.
  const loadDetail = useCallback(async () => {
    if (selectedId === null) return setDetail(null);
    try {
      setDetail(await getRateAnalysis({ id: selectedId }));
    } catch {
      setDetail(null);
    }
  }, [selectedId]);
  useEffect(() => {
    void loadDetail();
  }, [loadDetail, ra.data]);

  const onKeyDown = listKeyHandler(rows, index, (r) => setSelectedId(r.id), props.canWrite ? { remove: (row) => setOpen({ kind: "delete", row }) } : {});

  return (
    <>
      <Toolbar
        label="Rate analysis actions"
        items={
          props.canWrite
            ? [
                { label: "New analysis…", tone: "primary", disabled: ra.data === null, action: () => setOpen({ kind: "new" }) },
                { label: "Delete analysis", disabled: !selected, action: () => selected && setOpen({ kind: "delete", row: selected }) },
                { label: "Adopt rate", disabled: !selected, action: () => selected && setOpen({ kind: "adopt", row: selected }) },
              ]
            : []
        }
        project={{ code: props.project.code, version: ra.version, onRefresh: () => void ra.reload().catch(() => undefined) }}
      />
      <WindowNotices notice={ra.notice} error={ra.error} dialogOpen={open !== null} />
      <div className="aw-scroll rates-body">
        {ra.data && rows.length > 0 && (
          <table className="grid" tabIndex={0} onKeyDown={onKeyDown} aria-label="Rate analyses" data-testid="analysis-list">
            <thead>
              <tr>
                <th>Item</th>
                <th>Description</th>
                <th>Unit</th>
                <th className="num">Version</th>
                <th>Title</th>
                <th className="num">Analysed rate</th>
                <th className="num">BoQ rate</th>
                <th>Adopted</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((r) => (
                <tr key={r.id} aria-selected={r.id === selectedId} data-analysis={`${r.itemRef} v${r.version}`} onClick={() => setSelectedId(r.id)}>
                  <td className="mono">{itemRefOf(items, r)}</td>
                  <td className="wrap">{r.itemDescription}</td>
                  <td>{r.unit}</td>
                  <td className="num">{r.version}</td>
                  <td>{r.title}</td>
                  <td className="num mono" data-testid="analysed-rate">
                    {money(r.rate)}
                  </td>
                  <td className="num mono" data-testid="boq-rate">
                    {rateText(r.boqRate)}
                  </td>
                  <td className="mono">{r.adoptedAt ? shortTimestamp(r.adoptedAt) : "—"}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
        {ra.data && rows.length === 0 && (
          <p className="aw-empty">{props.canWrite ? "No rate analyses yet. Start one with New analysis…" : "This project has no rate analyses yet."}</p>
        )}
        {selected && detail && detail.row.id === selected.id && (
          <Detail key={detail.row.id} detail={detail} canWrite={props.canWrite} change={ra.change} onDeleteLine={(line) => setOpen({ kind: "deleteLine", line })} />
        )}
      </div>

      {open?.kind === "new" && (
        <NewAnalysisDialog
          project={props.project}
          rows={rows}
          items={items}
          change={ra.change}
          notice={ra.notice}
          onCreated={(id) => {
            setSelectedId(id);
            setOpen(null);
          }}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "delete" && (
        <ConfirmChange
          title="Delete analysis"
          text={`Delete version ${open.row.version} of the analysis of item ${itemRefOf(items, open.row)}?`}
          action="Delete analysis"
          change={ra.change}
          run={(version) => deleteRateAnalysis({ id: open.row.id, version })}
          onDone={() => {
            setSelectedId(null);
            setOpen(null);
          }}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "adopt" && (
        <FormConfirm
          title="Adopt rate"
          testId="adopt-dialog"
          text={`Write the analysed rate ${money(open.row.rate)} into item ${itemRefOf(items, open.row)}, replacing its BoQ rate ${rateText(open.row.boqRate)}?`}
          action="Adopt rate"
          notice={ra.notice}
          run={async () => {
            const row = open.row;
            // A cancelled question writes nothing and closes the adoption too.
            const out = await ra.change((version) => adoptRateAnalysis({ id: row.id, version }));
            if (!out.ok && !out.conflict && out.kind === "declined") return;
            changeValue(out);
          }}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "deleteLine" && (
        <ConfirmChange
          title="Delete line"
          text={`Delete the ${labelOf(ANALYSIS_LINE_KIND_LABELS, open.line.kind).toLowerCase()} line “${open.line.description}”?`}
          action="Delete line"
          change={ra.change}
          run={(version) => deleteRateAnalysisLine({ id: open.line.id ?? 0, version })}
          onDone={() => setOpen(null)}
          onClose={() => setOpen(null)}
        />
      )}
    </>
  );
}

// A yes/no question that keeps the conflict notice in view.
function FormConfirm(props: {
  title: string;
  testId: string;
  text: string;
  action: string;
  notice: string | null;
  run: () => Promise<unknown>;
  onClose: () => void;
}) {
  const s = useSubmit({ leaves: true });
  return (
    <FormDialog
      title={props.title}
      testId={props.testId}
      action={props.action}
      busy={s.busy}
      notice={props.notice}
      error={s.error}
      onSubmit={() =>
        void s.run(async () => {
          await props.run();
          props.onClose();
        })
      }
      onClose={props.onClose}
    >
      <p>{props.text}</p>
    </FormDialog>
  );
}

function Detail(props: { detail: AnalysisDetail; canWrite: boolean; change: Change; onDeleteLine: (line: AnalysisLine) => void }) {
  const d = props.detail;
  return (
    <section className="rates-detail" data-testid="analysis-detail">
      <Header detail={d} canWrite={props.canWrite} change={props.change} />
      <div className="rates-lines-scroll">
        <table className="grid rates-lines" aria-label="Lines" data-testid="analysis-lines">
          <thead>
            <tr>
              <th>Kind</th>
              <th>Description</th>
              <th>Unit</th>
              <th className="num">Quantity</th>
              <th className="num">Productivity</th>
              <th className="num">Rate</th>
              <th className="num">Waste %</th>
              <th className="num">Per unit</th>
              <th className="num">Cost</th>
              {props.canWrite && <th />}
            </tr>
          </thead>
          <tbody>
            {d.lines.map((l) => (
              <LineRow key={l.id} analysisId={d.row.id} line={l} canWrite={props.canWrite} change={props.change} onDelete={props.onDeleteLine} />
            ))}
            {props.canWrite && (
              <LineRow key={`new:${d.lines.length}`} analysisId={d.row.id} line={null} canWrite change={props.change} onDelete={props.onDeleteLine} />
            )}
          </tbody>
        </table>
      </div>
      <table className="grid rates-buildup" aria-label="Build-up" data-testid="build-up">
        <tbody>
          {BUILD_UP.map(([key, label]) => (
            <tr key={key} className={key === "rate" || key === "direct" ? "rates-total" : undefined} data-figure={key}>
              <td>{key === "markup" ? `Markup ${formatNumber(d.markupPct)} %` : label}</td>
              <td className="num mono">{money(d[key])}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </section>
  );
}

function Header(props: { detail: AnalysisDetail; canWrite: boolean; change: Change }) {
  const [title, setTitle] = useState(props.detail.row.title);
  const [markup, setMarkup] = useState(props.detail.markupPct);
  const [notes, setNotes] = useState(props.detail.notes);
  const s = useSubmit();
  const save = () =>
    void s.run(async () => changeValue(await props.change((version) => saveRateAnalysis({ id: props.detail.row.id, version, title, markupPct: markup, notes }))));
  return (
    <form
      className="rates-header"
      aria-label="Analysis header"
      onSubmit={(e) => {
        e.preventDefault();
        save();
      }}
    >
      <Field label="Title" value={title} onChange={setTitle} disabled={!props.canWrite} />
      <DecimalField label="Markup %" value={markup} onChange={setMarkup} disabled={!props.canWrite} mono />
      <div className="rates-notes">
        <Field label="Notes" value={notes} onChange={setNotes} disabled={!props.canWrite} />
      </div>
      {props.canWrite && (
        <button type="submit" className="btn" disabled={s.busy}>
          Save header
        </button>
      )}
      <Notice tone="error" testId="header-error">
        {s.error}
      </Notice>
    </form>
  );
}

// One line edited in place. An existing line is saved when a changed cell is
// left (Tab, a click elsewhere, another button), as in the BoQ grid, or by
// Enter; the blank row at the end adds a line by Enter or "Add line".
function LineRow(props: { analysisId: number; line: AnalysisLine | null; canWrite: boolean; change: Change; onDelete: (line: AnalysisLine) => void }) {
  const stored = props.line ?? blankLine();
  const [cells, setCells] = useState<Typed<AnalysisLine>>(() => typedFrom(stored));
  // A save read back keeps whatever was typed meanwhile in the line's other cells.
  useEffect(() => setCells((c) => followStored(c, stored)), [props.line]);
  const draft = cells.typed;
  const set = (key: keyof AnalysisLine) => (v: string) => setCells((c) => ({ ...c, typed: { ...c.typed, [key]: v } }));
  // Saves queue behind one another (a cell left while the last one is on its
  // way); Enter and the focus leaving the cell then find the same line sent.
  const sending = useRef<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const save = () => {
    const line = lineToSave(draft);
    const sent = JSON.stringify(line);
    if (sending.current === sent) return;
    sending.current = sent;
    setBusy(true);
    void props
      .change((version) => saveRateAnalysisLine({ analysisId: props.analysisId, version, line }))
      .then((out) => {
        if (sending.current !== sent) return;
        sending.current = null;
        setBusy(false);
        // A newer copy shows in the window's notices.
        setError(out.ok || out.conflict ? null : out.message);
      });
  };
  const leave = () => {
    if (props.line !== null && differsFrom(lineToSave(draft), lineToSave(stored))) save();
  };
  const onKeyDown = (e: KeyboardEvent<HTMLElement>) => {
    if (e.key !== "Enter") return;
    e.preventDefault();
    save();
  };
  const isNew = props.line === null;
  const box = (key: "description" | "unit" | "qty" | "productivity" | "rate" | "wastePct", label: string, mono = false) => (
    <input
      className={`input${mono ? " input-mono" : ""}`}
      aria-label={label}
      value={draft[key] ?? ""}
      inputMode={mono ? "decimal" : undefined}
      disabled={!props.canWrite}
      spellCheck={false}
      onChange={(e) => set(key)(e.target.value)}
      onKeyDown={onKeyDown}
      onBlur={leave}
    />
  );
  return (
    <>
      <tr data-line={isNew ? "new" : String(props.line?.id)}>
        <td>
          <select
            className="input"
            aria-label="Kind"
            value={draft.kind}
            disabled={!props.canWrite}
            onChange={(e) => set("kind")(e.target.value)}
            onKeyDown={onKeyDown}
            onBlur={leave}
          >
            {ANALYSIS_LINE_KIND_VALUES.map((k) => (
              <option key={k} value={k}>
                {ANALYSIS_LINE_KIND_LABELS[k]}
              </option>
            ))}
          </select>
        </td>
        <td>{box("description", "Description")}</td>
        <td>{box("unit", "Unit")}</td>
        <td className="num">{box("qty", "Quantity", true)}</td>
        <td className="num">{box("productivity", "Productivity", true)}</td>
        <td className="num">{box("rate", "Rate", true)}</td>
        <td className="num">{box("wastePct", "Waste %", true)}</td>
        <td className="num mono" data-testid={isNew ? undefined : "per-unit"}>
          {isNew ? "" : formatNumber(props.line?.perUnit ?? "")}
        </td>
        <td className="num mono" data-testid={isNew ? undefined : "line-cost"}>
          {isNew ? "" : money(props.line?.cost ?? "")}
        </td>
        {props.canWrite && (
          <td>
            {isNew ? (
              <button type="button" className="btn btn-quiet" disabled={busy} onClick={save}>
                Add line
              </button>
            ) : (
              <button type="button" className="btn btn-quiet" onClick={() => props.line && props.onDelete(props.line)}>
                Delete line
              </button>
            )}
          </td>
        )}
      </tr>
      {error && (
        <tr>
          <td colSpan={props.canWrite ? 10 : 9}>
            <Notice tone="error" testId="line-error">
              {error}
            </Notice>
          </td>
        </tr>
      )}
    </>
  );
}

function NewAnalysisDialog(props: {
  project: OpenProject;
  rows: AnalysisRow[];
  items: ItemChoice[] | null;
  change: Change;
  notice: string | null;
  onCreated: (id: number) => void;
  onClose: () => void;
}) {
  const [items, setItems] = useState<ItemRow[] | null>(null);
  const [itemId, setItemId] = useState<string>("");
  const [copyFrom, setCopyFrom] = useState<string>("");
  const s = useSubmit({ leaves: true });

  useEffect(() => {
    loadBoq({ projectId: props.project.id })
      .then((v) => {
        const usable = v.items.filter((i) => !i.isSummary);
        setItems(usable);
        if (usable[0]) setItemId(String(usable[0].id));
      })
      .catch((e: unknown) => s.setError(errorMessage(e)));
  }, [props.project.id]);

  return (
    <FormDialog
      title="New analysis"
      testId="new-analysis-dialog"
      width={560}
      action="Create"
      busy={s.busy}
      disabled={itemId === ""}
      notice={props.notice}
      error={s.error}
      onClose={props.onClose}
      onSubmit={() =>
        void s.run(async () => {
          const id = changeValue(
            await props.change((version) =>
              newRateAnalysis({ projectId: props.project.id, version, itemId: Number(itemId), copyFrom: copyFrom === "" ? null : Number(copyFrom) }),
            ),
          );
          props.onCreated(id);
        })
      }
    >
      <div className="form-grid">
        <div className="span-2">
          <Labelled label="BoQ item">
            <select className="input" value={itemId} onChange={(e) => setItemId(e.target.value)}>
              {(items ?? []).map((i) => (
                <option key={i.id} value={String(i.id)}>
                  {`${i.ref} — ${i.description}`}
                </option>
              ))}
            </select>
          </Labelled>
        </div>
        <div className="span-2">
          <Labelled label="Copy from">
            <select className="input" value={copyFrom} onChange={(e) => setCopyFrom(e.target.value)}>
              <option value="">Nothing (an empty analysis)</option>
              {props.rows.map((r) => (
                <option key={r.id} value={String(r.id)}>
                  {`${itemRefOf(props.items, r)} v${r.version}${r.title ? ` — ${r.title}` : ""}`}
                </option>
              ))}
            </select>
          </Labelled>
        </div>
      </div>
    </FormDialog>
  );
}
