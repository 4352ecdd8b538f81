// Tender estimate & adjudication: the open project's markups (overheads, risk
// and profit, set for the project and overridable per bill) over each bill's
// direct cost, with the Total row, and the adjudication workbook. Changes run
// under the project's version lock; read access shows and exports only.
import { WindowFrame } from "../../lib/ui/WindowFrame";
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { exportAdjudication, getTender, saveTender, saveTenderMarkup, type TenderBill, type TenderView } from "../../generated/bindings";
import { differsFrom, followStored, typedFrom, type Typed } from "../../lib/followStored";
import { changeValue } from "../../lib/projectVersion";
import { useProjectVersion } from "../../lib/useProjectVersion";
import { useSubmit } from "../../lib/useSubmit";
import { DecimalField, Labelled } from "../../lib/ui/Field";
import { XLSX_FILES } from "../../lib/fileDialogs";
import { useShell, type OpenProject, type WindowProps } from "../../lib/shellApi";
import { formatNumber } from "../../lib/decimalText";
import "./tender.css";
import { Notices } from "../../lib/ui/Notices";
import { Toolbar } from "../../lib/ui/Toolbar";

export function TenderWindow(_props: WindowProps) {
  return (
    <WindowFrame testId="tender-window" work="to work on its tender">
      {(project) => <TenderEstimate key={project.id} project={project} />}
    </WindowFrame>
  );
}

const loadTender = (projectId: number) => getTender({ projectId });

// A bill's own percentages as typed. A save always sends all three, since a
// blank one clears that override.
interface MarkupTexts {
  overheadsPct: string;
  riskPct: string;
  profitPct: string;
}

interface ProjectForm {
  overheadsPct: string;
  riskPct: string;
  profitPct: string;
  notes: string;
}

function TenderEstimate(props: { project: OpenProject }) {
  const shell = useShell();
  const canWrite = shell.canWrite("tender");
  const tender = useProjectVersion(props.project.id, loadTender);
  const [fields, setFields] = useState<Typed<ProjectForm> | null>(null);
  const form = fields?.typed ?? null;
  const saving = useSubmit();
  const exporting = useSubmit();
  const [exported, setExported] = useState<string | null>(null);

  // The form follows what is stored whenever the estimate is read again (a
  // bill's markups saved as the focus left its row), except where typed over.
  const data = tender.data;
  useEffect(() => {
    if (!data) return;
    const stored = { overheadsPct: data.overheadsPct, riskPct: data.riskPct, profitPct: data.profitPct, notes: data.notes };
    setFields((f) => (f ? followStored(f, stored) : typedFrom(stored)));
  }, [data]);

  const submit = () =>
    void saving.run(async () => {
      if (!form) return;
      changeValue(await tender.change((version) => saveTender({ projectId: props.project.id, version, ...form })));
    });

  // A bill's refusal shows on its own row (null when saved); a newer copy
  // shows in the window's notices.
  const saveBill = async (billId: number, texts: MarkupTexts): Promise<string | null> => {
    const out = await tender.change((version) => saveTenderMarkup({ projectId: props.project.id, version, billId, ...texts }));
    return out.ok || out.conflict ? null : out.message;
  };

  const exportWorkbook = () =>
    void exporting.run(async () => {
      setExported(null);
      const path = await shell.saveFile({
        title: "Export adjudication workbook",
        defaultName: `${props.project.code} tender adjudication.xlsx`,
        filters: [XLSX_FILES],
        confirm: "Export",
      });
      if (path === null) return;
      await exportAdjudication({ projectId: props.project.id, path });
      setExported(path);
    });

  const set = (key: keyof ProjectForm) => (v: string) => setFields((f) => (f ? { ...f, typed: { ...f.typed, [key]: v } } : f));

  return (
    <>
      <Toolbar
        label="Tender actions"
        items={[{ label: "Export adjudication workbook…", disabled: !data || exporting.busy, action: exportWorkbook }]}
        end={
          <span className="muted">
            <span className="mono">{props.project.code}</span>
            {tender.version !== null && ` · version ${tender.version}`}
          </span>
        }
      />
      <Notices
        conflict={tender.notice}
        error={saving.error ?? exporting.error ?? tender.error}
        errorId="window-error"
        info={exported && `Adjudication workbook written to ${exported}.`}
        infoId="export-done"
      />
      <div className="aw-scroll">
        {form && (
          <form
            className="tender-form"
            aria-label="Project markups"
            onSubmit={(e) => {
              e.preventDefault();
              submit();
            }}
          >
            <DecimalField label="Overheads %" value={form.overheadsPct} onChange={set("overheadsPct")} readOnly={!canWrite} autoFocus />
            <DecimalField label="Risk %" value={form.riskPct} onChange={set("riskPct")} readOnly={!canWrite} />
            <DecimalField label="Profit %" value={form.profitPct} onChange={set("profitPct")} readOnly={!canWrite} />
            <Labelled label="Notes" className="tender-notes">
              <textarea className="input" rows={2} value={form.notes} readOnly={!canWrite} onChange={(e) => set("notes")(e.target.value)} />
            </Labelled>
            {canWrite && (
              <button type="submit" className="btn btn-primary" disabled={saving.busy}>
                Save markups
              </button>
            )}
          </form>
        )}
        {data && <BillTable view={data} canWrite={canWrite} busy={saving.busy} onSave={saveBill} />}
      </div>
    </>
  );
}

function BillTable(props: { view: TenderView; canWrite: boolean; busy: boolean; onSave: (billId: number, texts: MarkupTexts) => Promise<string | null> }) {
  const { view } = props;
  if (view.bills.length === 0) return <p className="aw-empty">This project has no bills yet.</p>;
  return (
    <table className="grid tender-grid" aria-label="Tender bills" data-testid="tender-bills">
      <thead>
        <tr>
          <th>Bill</th>
          <th className="num">Direct</th>
          <th className="num">Overheads %</th>
          <th className="num">Risk %</th>
          <th className="num">Profit %</th>
          <th className="num">Overheads</th>
          <th className="num">Risk</th>
          <th className="num">Profit</th>
          <th className="num">Total</th>
          <th className="num">Margin %</th>
          <th className="num">Factor</th>
        </tr>
      </thead>
      <tbody>
        {view.bills.map((b) => (
          <BillLine key={b.billId} bill={b} view={view} canWrite={props.canWrite} busy={props.busy} onSave={props.onSave} />
        ))}
        <tr className="tender-total" data-testid="tender-total">
          <td>{view.total.label}</td>
          <td className="num mono">{formatNumber(view.total.direct)}</td>
          <td />
          <td />
          <td />
          <Figures bill={view.total} />
        </tr>
      </tbody>
    </table>
  );
}

function Figures(props: { bill: TenderBill }) {
  const b = props.bill;
  return (
    <>
      <td className="num mono">{formatNumber(b.overheads)}</td>
      <td className="num mono">{formatNumber(b.risk)}</td>
      <td className="num mono">{formatNumber(b.profit)}</td>
      <td className="num mono">{formatNumber(b.total)}</td>
      <td className="num mono">{formatNumber(b.marginPct)}</td>
      <td className="num mono">{b.factor}</td>
    </>
  );
}

// One bill: its own three percentages edited in place; Enter (or leaving the
// row after a change) saves all three together, since a blank one clears.
function BillLine(props: {
  bill: TenderBill;
  view: TenderView;
  canWrite: boolean;
  busy: boolean;
  onSave: (billId: number, texts: MarkupTexts) => Promise<string | null>;
}) {
  const b = props.bill;
  const stored: MarkupTexts = { overheadsPct: b.overheadsPct ?? "", riskPct: b.riskPct ?? "", profitPct: b.profitPct ?? "" };
  const [cells, setCells] = useState<Typed<MarkupTexts>>(() => typedFrom(stored));
  useEffect(() => setCells((c) => followStored(c, stored)), [b.overheadsPct, b.riskPct, b.profitPct]);
  const texts = cells.typed;
  const setTexts = (typed: MarkupTexts) => setCells((c) => ({ ...c, typed }));
  const dirty = differsFrom(texts, stored);

  const [refusal, setRefusal] = useState<string | null>(null);
  // Enter saves and the focus leaving the row then finds the same texts on their way.
  const sending = useRef<string | null>(null);
  const save = () => {
    const sent = JSON.stringify(texts);
    if (!dirty || b.billId === null || sending.current === sent) return;
    sending.current = sent;
    void props.onSave(b.billId, texts).then((r) => {
      sending.current = null;
      setRefusal(r);
    });
  };
  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Enter") {
      e.preventDefault();
      save();
    } else if (e.key === "Escape") {
      setTexts(stored);
      setRefusal(null);
    }
  };
  const cell = (key: keyof MarkupTexts, label: string, placeholder: string) => (
    <td className="num">
      {props.canWrite ? (
        <input
          className="input input-mono tender-pct"
          aria-label={`${label} ${b.label}`}
          aria-invalid={refusal !== null || undefined}
          inputMode="decimal"
          value={texts[key]}
          placeholder={placeholder}
          disabled={props.busy}
          onChange={(e) => setTexts({ ...texts, [key]: e.target.value })}
          onKeyDown={onKeyDown}
        />
      ) : (
        <span className={texts[key] ? "mono" : "mono muted"}>{texts[key] || placeholder}</span>
      )}
    </td>
  );
  return (
    <tr data-bill={b.billId ?? undefined} onBlur={(e) => !e.currentTarget.contains(e.relatedTarget as Node | null) && save()}>
      <td>
        {b.label}
        {refusal && (
          <div className="tender-refusal" role="alert" data-testid="bill-refusal">
            {refusal}
          </div>
        )}
      </td>
      <td className="num mono">{formatNumber(b.direct)}</td>
      {cell("overheadsPct", "Overheads %", props.view.overheadsPct)}
      {cell("riskPct", "Risk %", props.view.riskPct)}
      {cell("profitPct", "Profit %", props.view.profitPct)}
      <Figures bill={b} />
    </tr>
  );
}
