// Creating or editing one bill with its numbering rule, under the project's
// version lock: a stale save reloads the bills and the form shows the latest.
import { useEffect, useState } from "react";
import {
  VALUATION_BASIS_VALUES,
  createBill,
  updateBill,
  type BillRow,
  type BoqView,
  BILL_KIND_VALUES,
  type BillKind,
  type ValuationBasis,
} from "../../generated/bindings";
import { VALUATION_BASIS_LABELS, BILL_KIND_LABELS } from "../../lib/labels";
import { changeValue, type ChangeOutcome } from "../../lib/projectVersion";
import { Field, Labelled } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { useSubmit } from "../../lib/useSubmit";
import { billFormOf, billInputOf, newBillForm, ruleSample, wholeNumber, type BillForm, type RuleForm } from "./billForm";

export function BillDialog(props: {
  projectId: number;
  // The bill to edit as the latest load shows it, or none to create one.
  bill: BillRow | null;
  change: (run: (version: number) => Promise<BoqView>) => Promise<ChangeOutcome<BoqView>>;
  notice: string | null;
  version: number | null;
  onSaved: (view: BoqView) => void;
  onClose: () => void;
}) {
  const { bill } = props;
  const [form, setForm] = useState<BillForm>(() => (bill ? billFormOf(bill) : newBillForm()));
  const s = useSubmit({ leaves: true });

  // The form follows every load of the bill, the one after a conflict included.
  useEffect(() => {
    if (bill) setForm(billFormOf(bill));
  }, [bill]);

  const set =
    <K extends keyof BillForm>(key: K) =>
    (value: BillForm[K]) =>
      setForm((f) => ({ ...f, [key]: value }));
  const setRule = (key: keyof RuleForm) => (value: string) => setForm((f) => ({ ...f, rule: { ...f.rule, [key]: value } }));

  const submit = () => {
    const read = billInputOf(form);
    if (!read.ok) return s.setError(read.message);
    const input = read.input;
    void s.run(async () => {
      const out = await props.change((version) =>
        bill ? updateBill({ billId: bill.id, version, bill: input }) : createBill({ projectId: props.projectId, version, bill: input }),
      );
      props.onSaved(changeValue(out));
    });
  };

  return (
    <FormDialog
      title={bill ? "Edit bill" : "New bill"}
      testId="bill-dialog"
      width={600}
      action={bill ? "Save" : "Create bill"}
      busy={s.busy}
      notice={props.notice}
      error={s.error}
      aside={props.version !== null && <span className="muted grow-left">Version {props.version}</span>}
      onSubmit={submit}
      onClose={props.onClose}
    >
      <div className="form-grid">
        <Field label="Bill number" value={form.no} onChange={set("no")} mono />
        <Labelled label="Kind">
          <select className="input" value={form.kind} onChange={(e) => set("kind")(e.target.value as BillKind)}>
            {BILL_KIND_VALUES.map((k) => (
              <option key={k} value={k}>
                {BILL_KIND_LABELS[k]}
              </option>
            ))}
          </select>
        </Labelled>
        <div className="span-2">
          <Field label="Bill name" value={form.name} onChange={set("name")} />
        </div>
        <Labelled label="Valuation basis">
          <select className="input" value={form.pay} onChange={(e) => set("pay")(e.target.value as ValuationBasis | "")}>
            <option value="">None</option>
            {VALUATION_BASIS_VALUES.map((b) => (
              <option key={b} value={b}>
                {VALUATION_BASIS_LABELS[b]}
              </option>
            ))}
          </select>
        </Labelled>
        <Field label="Method of measurement" value={form.methodOfMeasurement} onChange={set("methodOfMeasurement")} />
        <Labelled label="Notes" className="span-2">
          <textarea className="input bill-notes" value={form.notes} onChange={(e) => set("notes")(e.target.value)} rows={2} />
        </Labelled>
      </div>
      <fieldset className="defaults-sec bill-rule" data-testid="rule-editor">
        <legend>Numbering rule</legend>
        <div className="bill-rule-grid">
          <Field label="Prefix" value={form.rule.prefix} onChange={setRule("prefix")} mono />
          <Field label="Separator" value={form.rule.separator} onChange={setRule("separator")} mono />
          <Field label="Digits" value={form.rule.digits} onChange={setRule("digits")} mono inputMode="numeric" />
          <Field label="Start" value={form.rule.start} onChange={setRule("start")} mono inputMode="numeric" />
          <Field label="Step" value={form.rule.step} onChange={setRule("step")} mono inputMode="numeric" />
        </div>
        <RulePreview rule={form.rule} />
      </fieldset>
    </FormDialog>
  );
}

// The first references the rule gives, while its numbers are within limits.
function RulePreview(props: { rule: RuleForm }) {
  const digits = wholeNumber(props.rule.digits);
  const start = wholeNumber(props.rule.start);
  const step = wholeNumber(props.rule.step);
  if (digits === null || start === null || step === null || digits < 1 || digits > 6 || start < 0 || step < 1) return null;
  const refs = ruleSample({ prefix: props.rule.prefix, separator: props.rule.separator, digits, start, step });
  return (
    <p className="muted bill-rule-preview" data-testid="rule-preview">
      First references: <span className="mono">{refs.join(", ")}</span> …
    </p>
  );
}
