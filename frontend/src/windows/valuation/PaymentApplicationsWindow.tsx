// Payment applications: the open project's applications with their dates and
// amounts, and the chosen one in full — its items in the BoQ grid, its header
// values, its certificate lines applied and certified — with the moves from
// draft to certified, past certificates, the draft's updates and the
// certificate workbook. With read access everything reads, nothing changes.
import { firstFieldProblem } from "../../lib/fieldRules";
import { useCallback, useEffect, useRef, useState, type KeyboardEvent } from "react";
import {
  addHistoryPeriod,
  applyTimeRelated,
  deletePeriod,
  exportIpcExcel,
  getPeriod,
  listPeriods,
  setPeriodQuantities,
  setPeriodValues,
  startNextPeriod,
  transitionPeriod,
  type PeriodDetail,
  type PeriodPatch,
  type PeriodSummary,
  type PeriodsView,
  type PeriodValues,
  type QtyEdit,
  type PeriodAction,
} from "../../generated/bindings";
import { errorMessage } from "../../lib/errors";
import { listKeyHandler } from "../../lib/listKeys";
import { APPLICATION_STATUS_LABELS, labelOf, PERIOD_ACTION_LABELS, OVERDUE_LABELS } from "../../lib/labels";
import { changeValue, type ChangeOutcome } from "../../lib/projectVersion";
import { DateField, DecimalField, Field } from "../../lib/ui/Field";
import { SEPARATOR } from "../../lib/ui/PopupMenu";
import { Toolbar } from "../../lib/ui/Toolbar";
import { WindowNotices } from "../../lib/ui/Notices";
import { useProjectVersion } from "../../lib/useProjectVersion";
import { useSubmit } from "../../lib/useSubmit";
import { useShell, type OpenProject, type WindowProps } from "../../lib/shellApi";
import { WindowFrame } from "../../lib/ui/WindowFrame";
import { money } from "../../lib/decimalText";
import { DraftUpdateDialog } from "./DraftUpdateDialog";
import { ConfirmChange } from "../../lib/ui/ConfirmDialog";
import { ApplicationGrid } from "./ApplicationGrid";
import { DateDialog, MoveDialog, PastCertificateDialog } from "./ApplicationDialogs";
import { exportWorkbook } from "../../lib/fileSteps";
import { canDelete, CERTIFICATE_LINES, difference, headerEditable, headerSent, headerValues, listWithPatch, movesOf, type HeaderKey } from "./applicationModel";
import { mergePeriodPatch } from "./applicationRows";
import "./valuation.css";

export function PaymentApplicationsWindow(_props: WindowProps) {
  return (
    <WindowFrame testId="payment-applications-window" work="to work on its payment applications">
      {(project) => <Applications key={project.id} project={project} />}
    </WindowFrame>
  );
}

type Open = { kind: "new" } | { kind: "delete" } | { kind: "past" } | { kind: "move"; move: PeriodAction } | { kind: "draft" } | null;

function Applications(props: { project: OpenProject }) {
  const shell = useShell();
  const canWrite = shell.canWrite("payment_applications");
  const [selectedId, setSelectedId] = useState<number | null>(null);
  // The application to be shown is asked for as soon as the list is in,
  // before the list is drawn: the latest one until the user chooses another.
  const chosen = useRef<number | null>(null);
  chosen.current = selectedId;
  // Taken only while the list it was asked with is the one shown: a later
  // change (or a newer load) may have moved the application on since.
  const asked = useRef<{ periodId: number; answer: Promise<PeriodDetail>; list: PeriodsView } | null>(null);
  const loadView = async (projectId: number) => {
    const list = await listPeriods({ projectId });
    // Marks for the speed measurement of the grid (frontend/bench).
    performance.mark("ipa:listed");
    const id = chosen.current ?? list.periods.at(-1)?.id;
    asked.current = null;
    if (id !== undefined && list.periods.some((p) => p.id === id)) {
      performance.mark("ipa:load");
      const answer = getPeriod({ periodId: id });
      // Its failure is shown by the load that takes it, if any does.
      answer.catch(() => undefined);
      asked.current = { periodId: id, answer, list };
    }
    return list;
  };
  const view = useProjectVersion(props.project.id, loadView, (v) => v.version);
  const shownList = useRef(view.data);
  shownList.current = view.data;
  const [detail, setDetail] = useState<PeriodDetail | null>(null);
  const [open, setOpen] = useState<Open>(null);
  const [headerSaves, setHeaderSaves] = useState(0);
  const acting = useSubmit();

  const periods = view.data?.periods ?? [];
  const index = periods.findIndex((p) => p.id === selectedId);
  const selected = index >= 0 ? periods[index] : null;
  const last = periods.length > 0 ? periods[periods.length - 1] : null;

  // The latest application is chosen until the user chooses another.
  useEffect(() => {
    if (selectedId === null && last) setSelectedId(last.id);
  }, [selectedId, last]);

  const loadDetail = useCallback(async () => {
    if (selectedId === null) return setDetail(null);
    const early = asked.current?.periodId === selectedId && asked.current.list === shownList.current ? asked.current.answer : null;
    asked.current = null;
    try {
      if (!early) performance.mark("ipa:load");
      const d = await (early ?? getPeriod({ periodId: selectedId }));
      performance.mark("ipa:loaded");
      setDetail(d);
    } catch (e) {
      setDetail(null);
      acting.setError(errorMessage(e));
    }
  }, [selectedId]);
  // Loaded again with the list, but not after an edit that answered what it changed.
  useEffect(() => {
    void loadDetail();
  }, [loadDetail, view.loads]);

  // An edit's answer goes into the list and the application shown; nothing is loaded again.
  const applyPatch = async (run: (version: number) => Promise<PeriodPatch>) => {
    const out = await view.patch(run, (p, list) => ({ data: listWithPatch(list, p), version: p.version }));
    if (out.ok) {
      performance.mark("ipa:patched");
      setDetail((d) => (d && d.summary.id === out.value.summary.id ? mergePeriodPatch(d, out.value) : d));
    }
    return out;
  };

  const editQuantity = async (edit: QtyEdit): Promise<string | null> => {
    if (!selected) return null;
    const out = await applyPatch((version) => setPeriodQuantities({ periodId: selected.id, version, edits: [edit] }));
    return out.ok ? null : out.message;
  };

  const exportIpc = () =>
    selected &&
    exportWorkbook(shell, acting, `${props.project.code.trim() || "IPC"} IPC ${selected.no}.xlsx`, (path) => exportIpcExcel({ periodId: selected.id, path }));

  const applyTime = () =>
    void acting.run(async () => {
      if (!selected) return;
      const n = changeValue(await view.change((version) => applyTimeRelated({ periodId: selected.id, version })));
      shell.notify(`${n} time-related ${n === 1 ? "item" : "items"} applied.`);
    });

  const onKeyDown = listKeyHandler(periods, index, (p) => setSelectedId(p.id));

  const shown = detail && selected && detail.summary.id === selected.id ? detail : null;
  const isDraft = selected?.status === "draft";
  const deletable = canWrite && canDelete(selected, last);

  return (
    <>
      <Toolbar
        label="Application actions"
        items={[
          ...(canWrite
            ? [
                { label: "New application", tone: "primary" as const, disabled: view.data === null, action: () => setOpen({ kind: "new" }) },
                { label: "Delete", tone: "danger" as const, disabled: !deletable, action: () => setOpen({ kind: "delete" }) },
                { label: "Past certificate…", disabled: view.data === null, action: () => setOpen({ kind: "past" }) },
                SEPARATOR,
                ...(selected ? movesOf(selected.status) : []).map((m) => ({
                  label: PERIOD_ACTION_LABELS[m],
                  disabled: acting.busy,
                  action: () => setOpen({ kind: "move", move: m }),
                })),
                { label: "Apply time-related", disabled: !isDraft || acting.busy, action: applyTime },
                { label: "Update draft from…", disabled: view.data === null, action: () => setOpen({ kind: "draft" }) },
              ]
            : []),
          { label: "Export to Excel…", disabled: !selected || acting.busy, action: () => void exportIpc() },
        ]}
        project={{ code: props.project.code, version: view.version, onRefresh: () => void view.reload().catch(() => undefined) }}
      />
      <WindowNotices notice={view.notice} error={acting.error ?? view.error} dialogOpen={open !== null} />
      <div className="aw-scroll ipa-body">
        {/* The list, the header and the items fill the pane at first, so the
            grid's foot and its sideways bar are in sight; the certificate
            lines and bill totals follow below. */}
        <div className="ipa-first">
          {view.data && (
            <p className="muted ipa-next" data-testid="next-cutoff">
              Next cut-off: <span className="mono">{view.data.nextCutoff}</span>
            </p>
          )}
          {view.data && periods.length === 0 && <p className="aw-empty">This project has no payment applications yet.</p>}
          {periods.length > 0 && <PeriodList periods={periods} selectedId={selectedId} onSelect={setSelectedId} onKeyDown={onKeyDown} />}
          {shown && (
            <div className="ipa-detail" data-testid="application-detail">
              <HeaderForm
                key={`${shown.summary.id}:${view.loads}:${headerSaves}`}
                detail={shown}
                canWrite={canWrite}
                save={applyPatch}
                onSaved={() => setHeaderSaves((n) => n + 1)}
              />
              <ApplicationGrid detail={shown} canWrite={canWrite && !shown.hist} onEdit={editQuantity} />
            </div>
          )}
        </div>
        {shown && (
          <div className="ipa-tables">
            <LinesTable detail={shown} />
            <BillTotals detail={shown} />
          </div>
        )}
      </div>
      {open?.kind === "new" && (
        <DateDialog
          title="New payment application"
          testId="new-application-dialog"
          label="Cut-off"
          action="Open application"
          initial={view.data?.nextCutoff ?? ""}
          notice={view.notice}
          run={async (cutoff) => {
            const out = await view.change((version) => startNextPeriod({ projectId: props.project.id, version, cutoff: cutoff.trim() === "" ? null : cutoff }));
            if (out.ok) setSelectedId(out.value);
            return out;
          }}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "delete" && selected && (
        <ConfirmChange
          title="Delete application"
          text={`Delete ${selected.histOnly ? "past certificate" : "payment application"} ${selected.no} (cut-off ${selected.cutoff})?`}
          action="Delete"
          change={view.change}
          run={(version) => deletePeriod({ periodId: selected.id, version })}
          onDone={() => {
            setSelectedId(null);
            setOpen(null);
          }}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "past" && (
        <PastCertificateDialog
          notice={view.notice}
          run={async (p) => {
            const out = await view.change((version) => addHistoryPeriod({ projectId: props.project.id, version, ...p }));
            if (out.ok) setSelectedId(out.value);
            return out;
          }}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "move" && selected && (
        <MoveDialog
          move={open.move}
          no={selected.no}
          paid={selected.paid}
          notice={view.notice}
          run={(on) => view.change((version) => transitionPeriod({ periodId: selected.id, version, action: open.move, on: on.trim() === "" ? null : on }))}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "draft" && (
        <DraftUpdateDialog
          projectId={props.project.id}
          change={(run) => view.change(run)}
          notice={view.notice}
          onDone={(message) => {
            shell.notify(message);
            setOpen(null);
          }}
          onClose={() => setOpen(null)}
        />
      )}
    </>
  );
}

export function PeriodList(props: {
  periods: PeriodSummary[];
  selectedId: number | null;
  onSelect: (id: number) => void;
  onKeyDown?: (e: KeyboardEvent<HTMLTableElement>) => void;
}) {
  // The list shows a few applications at a time; the chosen one is kept in
  // sight below the headings, the latest at first.
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const el = box.current;
    const row = el?.querySelector('tbody tr[aria-selected="true"]');
    if (!el || !row) return;
    const at = el.getBoundingClientRect().top;
    const top = at + (el.querySelector("thead")?.getBoundingClientRect().height ?? 0);
    const bottom = at + el.clientHeight;
    const r = row.getBoundingClientRect();
    if (r.top < top) el.scrollTop -= top - r.top;
    else if (r.bottom > bottom) el.scrollTop += r.bottom - bottom;
  }, [props.selectedId, props.periods.length]);
  return (
    <div className="ipa-list-box aw-bars" ref={box}>
      <table className="grid ipa-list" tabIndex={0} onKeyDown={props.onKeyDown} aria-label="Payment applications" data-testid="application-list">
        <thead>
          <tr>
            <th className="num">No.</th>
            <th>Cut-off</th>
            <th>Status</th>
            <th>IPA due</th>
            <th>IPC due</th>
            <th>Payment due</th>
            <th className="num">Applied (J)</th>
            <th className="num">Certified (J)</th>
            <th className="num">Paid</th>
            <th className="num">Outstanding</th>
            <th>Overdue</th>
            <th className="num">Days to pay</th>
          </tr>
        </thead>
        <tbody>
          {props.periods.map((p) => (
            <tr key={p.id} aria-selected={p.id === props.selectedId} data-no={p.no} data-status={p.status} onClick={() => props.onSelect(p.id)}>
              <td className="num">{p.no}</td>
              <td className="mono">{p.cutoff}</td>
              <td>
                {labelOf(APPLICATION_STATUS_LABELS, p.status)}
                {p.histOnly && <span className="muted"> (past)</span>}
              </td>
              <td className="mono">{p.ipaDue}</td>
              <td className="mono">{p.ipcDue ?? ""}</td>
              <td className="mono">{p.payDue ?? ""}</td>
              <td className="num mono">{money(p.applied)}</td>
              <td className="num mono">{money(p.certified)}</td>
              <td className="num mono">{money(p.paid)}</td>
              <td className="num mono">{money(p.outstanding)}</td>
              <td className="ipa-overdue">{p.overdue.map((o) => OVERDUE_LABELS[o]).join(", ")}</td>
              <td className="num">{p.daysToPay ?? ""}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

// The header values; only those the status lets change are open, and a past
// certificate's stored values stay as stored.
function HeaderForm(props: {
  detail: PeriodDetail;
  canWrite: boolean;
  save: (run: (version: number) => Promise<PeriodPatch>) => Promise<ChangeOutcome<PeriodPatch>>;
  onSaved: () => void;
}) {
  const d = props.detail;
  const [form, setForm] = useState<Record<HeaderKey, string>>(() => headerValues(d));
  const s = useSubmit();
  const open = (k: HeaderKey) => props.canWrite && headerEditable(k, d.summary) && !(d.hist && k !== "ipcRef" && k !== "notes");
  const set = (k: HeaderKey) => (v: string) => setForm({ ...form, [k]: v });
  const save = () =>
    void s.run(async () => {
      const values: PeriodValues = { cutoff: null, mos: null, mosAppr: null, ded: null, ipcRef: null, notes: null };
      for (const k of Object.keys(form) as HeaderKey[]) if (open(k)) values[k] = headerSent(k, form[k]);
      changeValue(await props.save((version) => setPeriodValues({ periodId: d.summary.id, version, values })));
      // The form shows the values as stored (trimmed, rounded) from then on.
      props.onSaved();
    });
  return (
    <form
      className="ipa-header"
      data-testid="application-header"
      noValidate
      onSubmit={(e) => {
        e.preventDefault();
        // A cut-off that is no date is named in words, and nothing is sent.
        const problem = firstFieldProblem(e.currentTarget);
        if (problem) return s.setError(problem.message);
        save();
      }}
    >
      <b className="ipa-title">
        Application {d.summary.no} · {labelOf(APPLICATION_STATUS_LABELS, d.summary.status)}
      </b>
      <DateField label="Cut-off" value={form.cutoff} onChange={set("cutoff")} readOnly={!open("cutoff")} />
      <DecimalField label="Materials on site (applied)" value={form.mos} onChange={set("mos")} readOnly={!open("mos")} />
      <DecimalField label="Materials on site (certified)" value={form.mosAppr} onChange={set("mosAppr")} readOnly={!open("mosAppr")} />
      <DecimalField label="Other deductions to date" value={form.ded} onChange={set("ded")} readOnly={!open("ded")} placeholder="carried forward" />
      <Field label="IPC reference" value={form.ipcRef} onChange={set("ipcRef")} readOnly={!open("ipcRef")} />
      <Field label="Notes" value={form.notes} onChange={set("notes")} readOnly={!open("notes")} />
      {props.canWrite && (
        <button className="btn" disabled={s.busy}>
          Save values
        </button>
      )}
      {s.error && (
        <span className="ipa-error" role="alert">
          {s.error}
        </span>
      )}
    </form>
  );
}

// A draft has no certificate yet: its certified side is nobody's figure.
const uncertified = (detail: PeriodDetail) => detail.summary.status === "draft";

function LinesTable(props: { detail: PeriodDetail }) {
  const { applied, certified } = props.detail;
  const blank = uncertified(props.detail);
  return (
    <table className="grid ipa-lines" aria-label="Certificate lines" data-testid="certificate-lines">
      <thead>
        <tr>
          <th>Line</th>
          <th>Description</th>
          <th className="num">Applied (IPA)</th>
          <th className="num">Certified (IPC)</th>
          <th className="num">Difference</th>
        </tr>
      </thead>
      <tbody>
        {CERTIFICATE_LINES.map(([key, letter, label]) => (
          <tr key={key} data-line={letter} className={letter === "J" ? "ipa-due" : undefined}>
            <td>{letter}</td>
            <td>{label}</td>
            <td className="num mono">{money(applied[key])}</td>
            <td className="num mono">{blank ? "" : money(certified[key])}</td>
            <td className="num mono">{blank ? "" : money(difference(certified[key], applied[key]))}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

function BillTotals(props: { detail: PeriodDetail }) {
  return (
    <table className="grid ipa-bills" aria-label="Bill totals" data-testid="bill-totals">
      <thead>
        <tr>
          <th>Bill</th>
          <th className="num">BoQ</th>
          <th className="num">Applied</th>
          <th className="num">Certified</th>
        </tr>
      </thead>
      <tbody>
        {props.detail.bills.map((b) => (
          <tr key={b.billId}>
            <td>
              <span className="mono">{b.no}</span> {b.name}
            </td>
            <td className="num mono">{money(b.boq)}</td>
            <td className="num mono">{money(b.applied)}</td>
            <td className="num mono">{uncertified(props.detail) ? "" : money(b.certified)}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}
