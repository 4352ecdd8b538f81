// Time distribution: the open project's bills, and items with a spread of
// their own, over calendar months. Writers type a month's percentage in place,
// draw a row from a curve shape, clear it, or draw every mapped bill from the
// schedule's cost loading; under the grid the planned value of each month.
import { flexRender, getCoreRowModel, useReactTable, type ColumnDef } from "@tanstack/react-table";
import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import {
  applyDistributionShape,
  clearDistribution,
  curvesFromSchedule,
  getDistribution,
  getTerms,
  setDistribution,
  type DistRow,
  type DistView,
  CURVE_SHAPE_VALUES,
  type CurveShape,
} from "../../generated/bindings";
import { labelOf, CURVE_SHAPE_LABELS, CURVE_SOURCE_LABELS } from "../../lib/labels";
import { changeValue, type ChangeOutcome } from "../../lib/projectVersion";
import { useProjectVersion } from "../../lib/useProjectVersion";
import { useSubmit } from "../../lib/useSubmit";
import { Chart } from "../../lib/ui/Chart";
import { Field, SelectField } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { ConfirmChange } from "../../lib/ui/ConfirmDialog";
import { Notice } from "../../lib/ui/Notice";
import { WindowNotices } from "../../lib/ui/Notices";
import { useShell, type OpenProject, type WindowProps } from "../../lib/shellApi";
import { WindowFrame } from "../../lib/ui/WindowFrame";
import { money } from "../../lib/decimalText";
import { monthsCutText } from "../../lib/monthsCut";
import { distChartOption } from "./timedistChart";
import { billsSpread, okMark, pctText, pctWithCell, rowKey, shapeProposal, targetOf } from "./timedistModel";
import { useAsync } from "../../lib/useAsync";
import "../../lib/ui/periodGrid.css";
import "./timedist.css";
import { listKeyHandler } from "../../lib/listKeys";
import { Toolbar } from "../../lib/ui/Toolbar";

export function TimeDistWindow(_props: WindowProps) {
  return (
    <WindowFrame testId="timedist-window" work="to spread it over months">
      {(project) => <Distribution key={project.id} project={project} />}
    </WindowFrame>
  );
}

function Distribution(props: { project: OpenProject }) {
  const shell = useShell();
  const canWrite = shell.canWrite("time_distribution");
  const load = useCallback((projectId: number) => getDistribution({ projectId }), []);
  const view = useProjectVersion(props.project.id, load);
  const [selected, setSelected] = useState<string | null>(null);
  const [shaping, setShaping] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const data = view.data;
  const row = data?.rows.find((r) => rowKey(r) === selected) ?? null;
  const chart = useMemo(() => (data && data.months.length > 0 ? distChartOption(data) : null), [data]);
  const projectId = props.project.id;
  // The contract's dates, which a new shape proposes to span: Shape… waits for them.
  const terms = useAsync(() => getTerms({ projectId }), projectId);

  // True when the change went through.
  const run = async (change: (version: number) => Promise<unknown>, done?: (value: unknown) => void) => {
    setFailure(null);
    setMessage(null);
    const out = await view.change(change);
    if (out.ok) done?.(out.value);
    else if (!out.conflict) setFailure(out.message);
    return out.ok;
  };
  const editCell = async (r: DistRow, column: number, text: string) => {
    if (!data) return false;
    return run((version) => setDistribution({ projectId, version, target: targetOf(r), pct: pctWithCell(data, r, column, text) }));
  };
  // The grid's cells are drawn by functions made with the columns: a new
  // function each render would mount every cell afresh and drop what is typed
  // in it, so the grid gets one that lasts.
  const editRef = useRef(editCell);
  editRef.current = editCell;
  const onEdit = useCallback<EditCell>((r, column, text) => editRef.current(r, column, text), []);
  const clear = () => row && void run((version) => clearDistribution({ projectId, version, target: targetOf(row) }));
  const curvesDone = (n: unknown) => setMessage(`Curves from schedule rewrote ${n as number} ${n === 1 ? "bill" : "bills"}.`);
  // Bills already spread are rewritten only once the user agrees.
  const [askCurves, setAskCurves] = useState<string[] | null>(null);
  const curves = () => {
    const spread = data ? billsSpread(data) : [];
    if (spread.length > 0) setAskCurves(spread);
    else void run((version) => curvesFromSchedule({ projectId, version }), curvesDone);
  };

  // Arrows typed in a cell's input move its caret, not the selection.
  const onKeyDown = (e: KeyboardEvent<HTMLTableElement>) => {
    if (!data || (e.target as HTMLElement).tagName === "INPUT") return;
    const i = data.rows.findIndex((r) => rowKey(r) === selected);
    listKeyHandler(data.rows, i, (r) => setSelected(rowKey(r)))(e);
  };

  return (
    <>
      <Toolbar
        label="Time distribution"
        items={
          canWrite
            ? [
                { label: "Shape…", disabled: !row || row.deleted || (terms.value === null && terms.error === null), action: () => setShaping(true) },
                { label: "Clear", disabled: !row || row.deleted, action: clear },
                { label: "Curves from schedule", action: curves },
              ]
            : []
        }
        project={{ code: props.project.code, version: view.version, onRefresh: () => void view.reload().catch(() => undefined) }}
      />
      <WindowNotices notice={view.notice} error={view.error ?? failure} dialogOpen={shaping} />
      <Notice tone="info" testId="timedist-message">
        {message}
      </Notice>
      <Notice tone="warn" testId="months-cut">
        {data && monthsCutText(data)}
      </Notice>
      <div className="aw-scroll td-body">
        {data && (
          <table className="grid td-grid" tabIndex={0} onKeyDown={onKeyDown} aria-label="Distribution" data-testid="dist-grid">
            <DistRows view={data} canWrite={canWrite} selected={selected} onSelect={setSelected} onEdit={onEdit} />
            <tfoot>
              <tr className="td-planned" data-testid="planned-row">
                <td className="td-frozen td-label">Planned</td>
                <td className="td-frozen td-amount num mono">{money(data.total)}</td>
                {data.planned.map((p, i) => (
                  <td key={data.months[i]} className="num mono">
                    {money(p)}
                  </td>
                ))}
                <td colSpan={3} />
              </tr>
              <tr className="td-planned" data-testid="cumulative-row">
                <td className="td-frozen td-label">Cumulative</td>
                <td className="td-frozen td-amount" />
                {data.plannedCum.map((p, i) => (
                  <td key={data.months[i]} className="num mono">
                    {money(p)}
                  </td>
                ))}
                <td colSpan={3} />
              </tr>
            </tfoot>
          </table>
        )}
      </div>
      {chart && (
        <div className="td-chart">
          <Chart option={chart} label="Planned value by month and its running total" testId="timedist-chart" />
        </div>
      )}
      {askCurves && (
        <ConfirmChange
          title="Curves from schedule"
          text={`Every bill mapped to the schedule is spread again from its cost loading. Months typed or shaped for ${askCurves.join(", ")} are replaced where the bill is mapped.`}
          action="Rewrite from schedule"
          change={view.change}
          run={async (version) => {
            const n = await curvesFromSchedule({ projectId, version });
            curvesDone(n);
            return n;
          }}
          onDone={() => {
            setAskCurves(null);
            setFailure(null);
          }}
          onClose={() => setAskCurves(null)}
        />
      )}
      {shaping && row && (
        <ShapeDialog
          row={row}
          proposed={shapeProposal(terms.value, data?.months ?? [])}
          notice={view.notice}
          onClose={() => setShaping(false)}
          apply={(shape, from, to) => view.change((version) => applyDistributionShape({ projectId, version, target: targetOf(row), shape, from, to }))}
        />
      )}
    </>
  );
}

type CellClass = { className?: string };

type EditCell = (r: DistRow, column: number, text: string) => Promise<boolean>;

function distColumns(view: DistView, canWrite: boolean, onEdit: EditCell): ColumnDef<DistRow>[] {
  const months: ColumnDef<DistRow>[] = view.months.map((m, i) => ({
    id: m,
    header: m,
    meta: { className: "num mono" } satisfies CellClass,
    // A deleted item's months are kept as they were, not edited.
    cell: ({ row }) =>
      canWrite && !row.original.deleted ? (
        <PctCell value={row.original.pct[i]} label={`${row.original.label} ${m}`} onCommit={(text) => onEdit(row.original, i, text)} />
      ) : (
        pctText(row.original.pct[i])
      ),
  }));
  return [
    { id: "label", header: "Bill / item", meta: { className: "td-frozen td-label" }, cell: ({ row }) => row.original.label },
    { id: "amount", header: "Amount", meta: { className: "td-frozen td-amount num mono" }, cell: ({ row }) => money(row.original.amount) },
    ...months,
    { id: "total", header: "Total", meta: { className: "num mono" }, cell: ({ row }) => row.original.total },
    { id: "ok", header: "OK", cell: ({ row }) => okMark(row.original) },
    { id: "source", header: "Source", cell: ({ row }) => labelOf(CURVE_SOURCE_LABELS, row.original.source) },
  ];
}

// The grid's header and rows: label and amount stay in view while the months scroll.
function DistRows(props: { view: DistView; canWrite: boolean; selected: string | null; onSelect: (key: string) => void; onEdit: EditCell }) {
  const { view, canWrite, onEdit } = props;
  const columns = useMemo(() => distColumns(view, canWrite, onEdit), [view, canWrite, onEdit]);
  const table = useReactTable({ data: view.rows, columns, getCoreRowModel: getCoreRowModel(), getRowId: rowKey });
  const monthSet = useMemo(() => new Set(view.months), [view.months]);
  const classOf = (meta: unknown) => (meta as CellClass | undefined)?.className ?? "";
  return (
    <>
      <thead>
        {table.getHeaderGroups().map((g) => (
          <tr key={g.id}>
            {g.headers.map((h) => (
              <th key={h.id} className={classOf(h.column.columnDef.meta)}>
                {flexRender(h.column.columnDef.header, h.getContext())}
              </th>
            ))}
          </tr>
        ))}
      </thead>
      <tbody>
        {table.getRowModel().rows.map((row) => (
          <tr
            key={row.id}
            data-row={row.original.label}
            data-ok={row.original.ok ? "true" : "false"}
            aria-selected={row.id === props.selected}
            onClick={() => props.onSelect(row.id)}
          >
            {row.getVisibleCells().map((cell) => (
              <td
                key={cell.id}
                className={`${classOf(cell.column.columnDef.meta)}${cell.column.id === "total" && !row.original.ok ? " td-bad" : ""}`}
                data-month={monthSet.has(cell.column.id) ? cell.column.id : undefined}
                data-testid={cell.column.id === "total" ? "row-total" : cell.column.id === "ok" ? "row-ok" : undefined}
              >
                {flexRender(cell.column.columnDef.cell, cell.getContext())}
              </td>
            ))}
          </tr>
        ))}
        <NewMonthRow view={view} canWrite={canWrite} />
      </tbody>
    </>
  );
}

// A month's percentage typed in place: Enter or leaving the cell sends it, Esc
// puts the stored value back. A refused figure stays in the cell, which keeps
// the focus, so it can be put right.
function PctCell(props: { value: string; label: string; onCommit: (text: string) => Promise<boolean> }) {
  const [text, setText] = useState(props.value);
  const [refused, setRefused] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => {
    setText(props.value);
    setRefused(false);
  }, [props.value]);
  const commit = () => {
    if (text.trim() === props.value) return;
    void props.onCommit(text).then((ok) => {
      setRefused(!ok);
      if (!ok) input.current?.focus();
    });
  };
  return (
    <span className="td-pct">
      <input
        ref={input}
        className="input input-mono td-cell"
        aria-label={props.label}
        aria-invalid={refused || undefined}
        value={text}
        inputMode="decimal"
        onChange={(e) => setText(e.target.value)}
        onBlur={commit}
        onKeyDown={(e) => {
          if (e.key === "Enter") commit();
          else if (e.key === "Escape") {
            setText(props.value);
            setRefused(false);
          }
        }}
      />
      %
    </span>
  );
}

// Nothing to edit until a row has months: the grid has no columns yet.
function NewMonthRow(props: { view: DistView; canWrite: boolean }) {
  if (!props.canWrite || props.view.months.length > 0 || props.view.rows.length === 0) return null;
  return (
    <tr>
      <td colSpan={5} className="muted">
        Choose a row and use Shape… to give it months.
      </td>
    </tr>
  );
}

function ShapeDialog(props: {
  row: DistRow;
  proposed: { from: string; to: string };
  notice: string | null;
  onClose: () => void;
  apply: (shape: CurveShape, from: string, to: string) => Promise<ChangeOutcome<null>>;
}) {
  const [shape, setShape] = useState<CurveShape>("s");
  const [from, setFrom] = useState(props.proposed.from);
  const [to, setTo] = useState(props.proposed.to);
  const s = useSubmit({ leaves: true });
  const submit = () =>
    void s.run(async () => {
      changeValue(await props.apply(shape, from, to));
      props.onClose();
    });
  return (
    <FormDialog
      title={`Shape ${props.row.label}`}
      testId="shape-dialog"
      width={460}
      action="Apply"
      busy={s.busy}
      notice={props.notice}
      error={s.error}
      onSubmit={submit}
      onClose={props.onClose}
    >
      <div className="td-shape-grid">
        <SelectField label="Shape" value={shape} values={CURVE_SHAPE_VALUES} labels={CURVE_SHAPE_LABELS} onChange={setShape} />
        <Field label="From" value={from} onChange={setFrom} mono placeholder="YYYY-MM" />
        <Field label="To" value={to} onChange={setTo} mono placeholder="YYYY-MM" />
      </div>
    </FormDialog>
  );
}
