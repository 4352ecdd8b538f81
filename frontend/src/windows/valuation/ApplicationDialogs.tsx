// The small forms of the payment-application windows: a new application with
// its cut-off, a move with its date, a past certificate with its stored
// figures, and a payment received. Those offering a stored figure follow it
// as read again while open, keeping what was typed over it.
import { useState } from "react";
import type { Hist, PeriodAction } from "../../generated/bindings";
import { localToday } from "../../lib/dates";
import { compareDecimal, money, withoutThousandsCommas } from "../../lib/decimalText";
import { changeValue, type ChangeOutcome } from "../../lib/projectVersion";
import { DateField, DecimalField, Field, Labelled } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { useSubmit } from "../../lib/useSubmit";
import { useTypedForm } from "../../lib/useTypedForm";
import { PERIOD_ACTION_LABELS } from "../../lib/labels";
import { reopenWarning } from "./applicationModel";

type Change = <R>(run: (version: number) => Promise<R>) => Promise<ChangeOutcome<R>>;

// One date (or none) and a change that takes it.
export function DateDialog(props: {
  title: string;
  testId: string;
  label: string;
  action: string;
  initial: string;
  notice: string | null;
  run: (date: string) => Promise<ChangeOutcome<unknown>>;
  onClose: () => void;
  warning?: string | null;
}) {
  const t = useTypedForm({ date: props.initial });
  const date = t.form.date;
  const setDate = t.set("date");
  const s = useSubmit({ leaves: true });
  return (
    <FormDialog
      keepsTyped
      title={props.title}
      testId={props.testId}
      width={400}
      action={props.action}
      busy={s.busy}
      notice={props.notice}
      error={s.error}
      onSubmit={() =>
        void s.run(async () => {
          changeValue(await props.run(date));
          props.onClose();
        })
      }
      onClose={props.onClose}
    >
      {props.warning && (
        <p role="alert" data-testid="move-warning">
          {props.warning}
        </p>
      )}
      <DateField label={props.label} value={date} onChange={setDate} autoFocus />
    </FormDialog>
  );
}

export function MoveDialog(props: {
  move: PeriodAction;
  no: number;
  paid: string;
  notice: string | null;
  run: (on: string) => Promise<ChangeOutcome<unknown>>;
  onClose: () => void;
}) {
  return (
    <DateDialog
      title={`${PERIOD_ACTION_LABELS[props.move]} application ${props.no}`}
      testId="move-dialog"
      label="Date"
      action={PERIOD_ACTION_LABELS[props.move]}
      initial={localToday()}
      notice={props.notice}
      warning={reopenWarning(props.move, props.no, props.paid)}
      run={props.run}
      onClose={props.onClose}
    />
  );
}

const HIST_FIELDS: [keyof Hist, string][] = [
  ["wd", "Work done to date"],
  ["vo", "Variations to date"],
  ["claims", "Claims to date"],
  ["mos", "Materials on site"],
  ["gross", "Gross value to date"],
  ["ret", "Retention"],
  ["adv", "Advance recovered"],
  ["ded", "Other deductions"],
  ["net", "Net to date (blank: worked out)"],
  ["vat", "VAT (blank: worked out)"],
];

export interface PastCertificate {
  cutoff: string;
  status: "certified" | "paid";
  certifiedAt: string | null;
  ipcRef: string;
  hist: Hist;
}

export function PastCertificateDialog(props: { notice: string | null; run: (p: PastCertificate) => Promise<ChangeOutcome<unknown>>; onClose: () => void }) {
  const [cutoff, setCutoff] = useState("");
  const [paid, setPaid] = useState(false);
  const [certifiedAt, setCertifiedAt] = useState("");
  const [ipcRef, setIpcRef] = useState("");
  const [hist, setHist] = useState<Record<keyof Hist, string>>({ wd: "", vo: "", claims: "", mos: "", gross: "", ret: "", adv: "", ded: "", net: "", vat: "" });
  const s = useSubmit({ leaves: true });
  const submit = () =>
    void s.run(async () => {
      const h: Hist = { ...hist, net: hist.net.trim() === "" ? null : hist.net, vat: hist.vat.trim() === "" ? null : hist.vat };
      changeValue(await props.run({ cutoff, status: paid ? "paid" : "certified", certifiedAt: certifiedAt.trim() === "" ? null : certifiedAt, ipcRef, hist: h }));
      props.onClose();
    });
  return (
    <FormDialog
      title="Past certificate"
      testId="past-certificate-dialog"
      width={560}
      action="Add certificate"
      busy={s.busy}
      notice={props.notice}
      error={s.error}
      onSubmit={submit}
      onClose={props.onClose}
    >
      <div className="form-grid">
        <DateField label="Cut-off" value={cutoff} onChange={setCutoff} autoFocus />
        <DateField label="Certified on" value={certifiedAt} onChange={setCertifiedAt} />
        <Field label="IPC reference" value={ipcRef} onChange={setIpcRef} />
        <Labelled label="Paid in full">
          <input type="checkbox" checked={paid} onChange={(e) => setPaid(e.target.checked)} />
        </Labelled>
        {HIST_FIELDS.map(([k, label]) => (
          <DecimalField key={k} label={label} value={hist[k] ?? ""} onChange={(v) => setHist({ ...hist, [k]: v })} />
        ))}
      </div>
    </FormDialog>
  );
}

export function PaymentDialog(props: {
  no: number;
  // What the certificate still has to be paid: offered as the amount.
  outstanding: string;
  notice: string | null;
  change: Change;
  run: (version: number, p: { date: string; amount: string; reference: string }) => Promise<unknown>;
  onClose: () => void;
}) {
  const [today] = useState(localToday);
  // Offered as every amount is shown, with its separators; sent without them.
  const t = useTypedForm({ date: today, amount: compareDecimal(props.outstanding, "0") > 0 ? money(props.outstanding) : "", reference: "" });
  const { date, amount, reference } = t.form;
  const [setDate, setAmount, setReference] = [t.set("date"), t.set("amount"), t.set("reference")];
  const s = useSubmit({ leaves: true });
  return (
    <FormDialog
      keepsTyped
      title={`Record payment — application ${props.no}`}
      testId="payment-dialog"
      width={420}
      action="Record payment"
      busy={s.busy}
      notice={props.notice}
      error={s.error}
      onSubmit={() =>
        void s.run(async () => {
          changeValue(await props.change((version) => props.run(version, { date, amount: withoutThousandsCommas(amount), reference })));
          props.onClose();
        })
      }
      onClose={props.onClose}
    >
      <div className="form-grid">
        <DecimalField label="Amount" value={amount} onChange={setAmount} autoFocus />
        <DateField label="Date" value={date} onChange={setDate} />
        <Field label="Reference" value={reference} onChange={setReference} />
      </div>
    </FormDialog>
  );
}
