// Payment log & status: every payment received on the open project's
// applications, beside each application's certified amount and what is still
// outstanding. A payment is recorded against a certified (or paid)
// application; recording and deleting payments moves it between certified
// and paid.
import { useEffect, useRef, useState } from "react";
import { addPayment, deletePayment, listPayments, listPeriods, type Payment, type PeriodsView } from "../../generated/bindings";
import { APPLICATION_STATUS_LABELS, labelOf } from "../../lib/labels";
import { WindowNotices } from "../../lib/ui/Notices";
import { useProjectVersion } from "../../lib/useProjectVersion";
import { useShell, type OpenProject, type WindowProps } from "../../lib/shellApi";
import { WindowFrame } from "../../lib/ui/WindowFrame";
import { ConfirmChange } from "../../lib/ui/ConfirmDialog";
import { PaymentDialog } from "./ApplicationDialogs";
import { calendarTotalsByCurrency, certifiedDue, paymentHint, paymentTotalsByCurrency } from "./applicationModel";
import { listKeyHandler } from "../../lib/listKeys";
import { compareDecimal, money } from "../../lib/decimalText";
import "./valuation.css";
import { Toolbar } from "../../lib/ui/Toolbar";

// Opened to record a payment (the command line's "Record payment"), the log
// offers it on the oldest certified application with something outstanding.
export const RECORD_PAYMENT_INTENT = "record";

export function PaymentLogWindow(props: WindowProps) {
  return (
    <WindowFrame testId="payment-log-window" work="to see its payments">
      {(project) => <PaymentLog key={project.id} project={project} recordFirst={props.intent === RECORD_PAYMENT_INTENT} />}
    </WindowFrame>
  );
}

interface LogView {
  view: PeriodsView;
  payments: Payment[];
}

const load = async (projectId: number): Promise<LogView> => {
  const [view, payments] = await Promise.all([listPeriods({ projectId }), listPayments({ projectId })]);
  return { view, payments };
};

type Open = { kind: "pay"; periodId: number; no: number; outstanding: string } | { kind: "delete"; payment: Payment } | null;

function PaymentLog(props: { project: OpenProject; recordFirst: boolean }) {
  const shell = useShell();
  const canWrite = shell.canWrite("payment_log");
  const log = useProjectVersion(props.project.id, load, (d) => d.view.version);
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const [open, setOpen] = useState<Open>(null);
  const periods = log.data?.view.periods ?? [];
  const payments = log.data?.payments ?? [];
  const selected = periods.find((p) => p.id === selectedId) ?? null;
  const payable = selected !== null && (selected.status === "certified" || selected.status === "paid");
  // One total a currency: a certificate and the payments against it keep the
  // currency it was issued in, and different currencies are never added.
  const totals = calendarTotalsByCurrency(periods);
  const paidTotals = paymentTotalsByCurrency(payments);
  const mixed = totals.length > 1;
  const paidMixed = paidTotals.length > 1;
  const hint = canWrite && periods.length > 0 ? paymentHint(selected, (st) => labelOf(APPLICATION_STATUS_LABELS, st)) : null;
  const recordPayment = (p: (typeof periods)[number]) => setOpen({ kind: "pay", periodId: p.id, no: p.no, outstanding: p.outstanding });
  const offered = useRef(!props.recordFirst);
  useEffect(() => {
    if (offered.current || !log.data) return;
    offered.current = true;
    const due = periods.find((p) => (p.status === "certified" || p.status === "paid") && compareDecimal(p.outstanding, "0") > 0);
    if (!due) return;
    setSelectedId(due.id);
    if (canWrite) recordPayment(due);
  }, [log.data]);
  // Arrows walk the applications; Enter records a payment on one that takes it.
  const onKeyDown = listKeyHandler(
    periods,
    periods.findIndex((p) => p.id === selectedId),
    (p) => setSelectedId(p.id),
    canWrite ? { enter: (p) => (p.status === "certified" || p.status === "paid") && recordPayment(p) } : {},
  );

  return (
    <>
      <Toolbar
        label="Payment actions"
        items={
          canWrite
            ? [
                {
                  label: "Record payment…",
                  tone: "primary",
                  disabled: !payable,
                  action: () => selected && recordPayment(selected),
                },
              ]
            : []
        }
        project={{ code: props.project.code, version: log.version, onRefresh: () => void log.reload().catch(() => undefined) }}
      />
      <WindowNotices notice={log.notice} error={log.error} dialogOpen={open !== null} />
      {hint && (
        <p className="muted ipa-hint" data-testid="payment-hint">
          {hint}
        </p>
      )}
      <div className="aw-scroll ipa-body">
        {log.data && periods.length === 0 && <p className="aw-empty">This project has no payment applications yet.</p>}
        {periods.length > 0 && (
          <table className="grid" aria-label="Applications" data-testid="payment-status" tabIndex={0} onKeyDown={onKeyDown}>
            <thead>
              <tr>
                <th className="num">No.</th>
                <th>Status</th>
                {mixed && <th>Currency</th>}
                <th className="num">Certified (J)</th>
                <th className="num">Paid</th>
                <th className="num">Outstanding</th>
                <th>Paid on</th>
              </tr>
            </thead>
            <tbody>
              {periods.map((p) => (
                <tr key={p.id} aria-selected={p.id === selectedId} data-no={p.no} data-status={p.status} onClick={() => setSelectedId(p.id)}>
                  <td className="num">{p.no}</td>
                  <td>{labelOf(APPLICATION_STATUS_LABELS, p.status)}</td>
                  {mixed && <td className="mono">{p.currency}</td>}
                  <td className="num mono">{money(certifiedDue(p))}</td>
                  <td className="num mono">{money(p.paid)}</td>
                  <td className="num mono">{money(p.outstanding)}</td>
                  <td className="mono">{p.paidAt ?? ""}</td>
                </tr>
              ))}
            </tbody>
            <tfoot>
              {totals.map((t) => (
                <tr key={t.currency} data-testid="status-total" data-currency={t.currency}>
                  <td colSpan={2}>Total</td>
                  {mixed && <td className="mono">{t.currency}</td>}
                  <td className="num mono">{money(t.certified)}</td>
                  <td className="num mono">{money(t.paid)}</td>
                  <td className="num mono">{money(t.outstanding)}</td>
                  <td />
                </tr>
              ))}
            </tfoot>
          </table>
        )}
        {payments.length > 0 && (
          <table className="grid ipa-payments" aria-label="Payments" data-testid="payment-list">
            <thead>
              <tr>
                <th className="num">Application</th>
                {paidMixed && <th>Currency</th>}
                <th>Date</th>
                <th className="num">Amount</th>
                <th>Reference</th>
                {canWrite && <th />}
              </tr>
            </thead>
            <tbody>
              {payments.map((pay) => (
                <tr key={pay.id} data-payment={pay.id}>
                  <td className="num">{periods.find((p) => p.id === pay.periodId)?.no ?? ""}</td>
                  {paidMixed && <td className="mono">{pay.currency}</td>}
                  <td className="mono">{pay.date}</td>
                  <td className="num mono">{money(pay.amount)}</td>
                  <td>{pay.reference}</td>
                  {canWrite && (
                    <td>
                      <button type="button" className="btn btn-quiet" onClick={() => setOpen({ kind: "delete", payment: pay })}>
                        Delete
                      </button>
                    </td>
                  )}
                </tr>
              ))}
            </tbody>
            <tfoot>
              {paidTotals.map((t) => (
                <tr key={t.currency} data-testid="payments-total" data-currency={t.currency}>
                  {paidMixed ? (
                    <>
                      <td>Total</td>
                      <td className="mono">{t.currency}</td>
                      <td />
                    </>
                  ) : (
                    <td colSpan={2}>Total</td>
                  )}
                  <td className="num mono">{money(t.amount)}</td>
                  <td colSpan={canWrite ? 2 : 1} />
                </tr>
              ))}
            </tfoot>
          </table>
        )}
      </div>
      {open?.kind === "pay" && (
        <PaymentDialog
          no={open.no}
          outstanding={periods.find((p) => p.id === open.periodId)?.outstanding ?? open.outstanding}
          notice={log.notice}
          change={log.change}
          run={(version, p) => addPayment({ periodId: open.periodId, version, ...p })}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "delete" && (
        <ConfirmChange
          title="Delete payment"
          text={`Delete the payment of ${money(open.payment.amount)} received on ${open.payment.date}?`}
          action="Delete"
          change={log.change}
          run={(version) => deletePayment({ paymentId: open.payment.id, version })}
          onDone={() => setOpen(null)}
          onClose={() => setOpen(null)}
        />
      )}
    </>
  );
}
