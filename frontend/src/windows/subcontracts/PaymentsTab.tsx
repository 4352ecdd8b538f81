// The payments of the selected subcontract: advances, interim payments
// against certified certificates and releases of retention. Every save and
// delete re-derives which certificates are paid, so the rows and statuses
// are read again after it.
import { useState } from "react";
import { deleteScPayment, saveScPayment, type ScPayment, type SubcontractDetail, SC_PAYMENT_KIND_VALUES, type ScPaymentKind } from "../../generated/bindings";
import { changeValue, type ChangeOutcome } from "../../lib/projectVersion";
import { labelOf, SC_PAYMENT_KIND_LABELS } from "../../lib/labels";
import { listKeyHandler } from "../../lib/listKeys";
import { useSubmit } from "../../lib/useSubmit";
import { latestOf, useTypedForm } from "../../lib/useTypedForm";
import { DateField, DecimalField, Field, Labelled, SelectField } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { ConfirmChange } from "../../lib/ui/ConfirmDialog";
import { localToday } from "../../lib/dates";
import { sumMoney } from "./subcontractsText";
import { money } from "../../lib/decimalText";
import { Toolbar } from "../../lib/ui/Toolbar";

type Change = <R>(run: (version: number) => Promise<R>) => Promise<ChangeOutcome<R>>;
type Open = { kind: "edit"; payment: ScPayment | null } | { kind: "delete"; payment: ScPayment } | null;

export function PaymentsTab(props: { d: SubcontractDetail; canWrite: boolean; change: Change; notice: string | null }) {
  const payments = props.d.payments;
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const [open, setOpen] = useState<Open>(null);
  const selected = payments.find((p) => p.id === selectedId) ?? null;
  const certNo = (id: number | null) => props.d.certificates.find((c) => c.id === id)?.no;
  // Arrows walk the payments; Enter edits the one selected, Delete deletes it.
  const onKeyDown = listKeyHandler(
    payments,
    payments.findIndex((p) => p.id === selectedId),
    (p) => setSelectedId(p.id),
    props.canWrite ? { enter: (payment) => setOpen({ kind: "edit", payment }), remove: (payment) => setOpen({ kind: "delete", payment }) } : {},
  );

  return (
    <>
      {props.canWrite && (
        <Toolbar
          label="Payment actions"
          items={[
            { label: "Add payment", action: () => setOpen({ kind: "edit", payment: null }) },
            { label: "Edit payment", disabled: !selected, action: () => selected && setOpen({ kind: "edit", payment: selected }) },
            { label: "Delete payment", disabled: !selected, action: () => selected && setOpen({ kind: "delete", payment: selected }) },
          ]}
        />
      )}
      {payments.length === 0 ? (
        <p className="aw-empty">No payments yet.</p>
      ) : (
        <div className="aw-scroll">
          <table className="grid" aria-label="Payments" data-testid="payment-list" tabIndex={0} onKeyDown={onKeyDown}>
            <thead>
              <tr>
                <th>Date</th>
                <th>Type</th>
                <th>Certificate</th>
                <th className="num">Amount</th>
                <th>Ref</th>
              </tr>
            </thead>
            <tbody>
              {payments.map((p) => (
                <tr
                  key={p.id}
                  aria-selected={p.id === selectedId}
                  onClick={() => setSelectedId(p.id)}
                  onDoubleClick={() => props.canWrite && setOpen({ kind: "edit", payment: p })}
                >
                  <td className="mono">{p.date}</td>
                  <td>{labelOf(SC_PAYMENT_KIND_LABELS, p.type)}</td>
                  <td>{p.certId !== null && certNo(p.certId) !== undefined ? `No. ${certNo(p.certId)}` : "—"}</td>
                  <td className="num mono">{money(p.amount)}</td>
                  <td>{p.ref}</td>
                </tr>
              ))}
            </tbody>
            <tfoot>
              <tr className="sc-total">
                <td colSpan={3}>Total</td>
                <td className="num mono">{money(sumMoney(payments.map((p) => p.amount)))}</td>
                <td />
              </tr>
            </tfoot>
          </table>
        </div>
      )}
      {open?.kind === "edit" && (
        <PaymentDialog
          d={props.d}
          payment={latestOf(payments, open.payment)}
          change={props.change}
          notice={props.notice}
          onSaved={(id) => {
            setOpen(null);
            setSelectedId(id);
          }}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "delete" && (
        <ConfirmChange
          title="Delete payment"
          text={`Delete the payment of ${money(open.payment.amount)} on ${open.payment.date}?`}
          action="Delete payment"
          change={props.change}
          run={(version) => deleteScPayment({ id: open.payment.id ?? 0, version })}
          onDone={() => {
            setOpen(null);
            setSelectedId(null);
          }}
          onClose={() => setOpen(null)}
        />
      )}
    </>
  );
}

function PaymentDialog(props: {
  d: SubcontractDetail;
  payment: ScPayment | null;
  change: Change;
  notice: string | null;
  onSaved: (id: number) => void;
  onClose: () => void;
}) {
  const p = props.payment;
  // Read again while open, the fields not typed over follow the payment as stored.
  const t = useTypedForm({
    type: (p?.type ?? "interim") as ScPaymentKind,
    certId: p?.certId ?? null,
    date: p?.date ?? localToday(),
    amount: p?.amount ?? "",
    ref: p?.ref ?? "",
  });
  const { type, certId, date, amount, ref } = t.form;
  const [setType, setCertId, setDate, setAmount, setRef] = [t.set("type"), t.set("certId"), t.set("date"), t.set("amount"), t.set("ref")];
  const s = useSubmit({ leaves: true });
  const payable = props.d.certificates.filter((c) => c.status === "certified" || c.status === "paid");

  const submit = () => {
    const payment: ScPayment = { id: p?.id ?? null, type, date, amount, certId: type === "interim" ? certId : null, ref };
    void s.run(async () => props.onSaved(changeValue(await props.change((version) => saveScPayment({ subcontractId: props.d.row.id, version, payment })))));
  };

  return (
    <FormDialog
      keepsTyped
      title={p ? "Edit payment" : "Add payment"}
      testId="payment-dialog"
      action={p ? "Save" : "Add payment"}
      busy={s.busy}
      notice={props.notice}
      error={s.error}
      onSubmit={submit}
      onClose={props.onClose}
    >
      <div className="form-grid">
        <SelectField label="Type" value={type} values={SC_PAYMENT_KIND_VALUES} labels={SC_PAYMENT_KIND_LABELS} onChange={setType} />
        {type === "interim" && (
          <Labelled label="Certificate">
            <select className="input" value={certId ?? ""} onChange={(e) => setCertId(e.target.value === "" ? null : Number(e.target.value))}>
              <option value="">Choose…</option>
              {payable.map((c) => (
                <option key={c.id} value={c.id}>
                  No. {c.no} — due {money(c.due)}, paid {money(c.paid)}
                </option>
              ))}
            </select>
          </Labelled>
        )}
        <DateField label="Date" value={date} onChange={setDate} />
        <DecimalField label="Amount" value={amount} onChange={setAmount} autoFocus />
        <Field label="Reference" value={ref} onChange={setRef} />
      </div>
    </FormDialog>
  );
}
