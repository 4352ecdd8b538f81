// A subcontract's terms: new from the project's proposal, or the stored ones
// to edit. The subcontractor comes from the directory; the texts go out as
// typed and the back end reads and checks them. Terms read again while the
// dialog is open show in the fields not typed over.
import { SUBCONTRACT_STATUS_VALUES, listSubcontractors, saveSubcontract, type SubcontractInput, type SubcontractStatus } from "../../generated/bindings";
import { changeValue, type ChangeOutcome } from "../../lib/projectVersion";
import { useAsync } from "../../lib/useAsync";
import { wholeOf } from "../../lib/fieldRules";
import { DecimalField, Field, Labelled, SelectField, WholeField } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { useSubmit } from "../../lib/useSubmit";
import { useTypedForm } from "../../lib/useTypedForm";
import { SUBCONTRACT_STATUS_LABELS } from "../../lib/labels";

type Form = Omit<SubcontractInput, "value" | "payDays"> & { value: string; payDays: string };

const formOf = (t: SubcontractInput): Form => ({ ...t, value: t.value ?? "", payDays: String(t.payDays) });

export function TermsDialog(props: {
  projectId: number;
  initial: SubcontractInput;
  change: <R>(run: (version: number) => Promise<R>) => Promise<ChangeOutcome<R>>;
  notice: string | null;
  version: number | null;
  onSaved: (id: number) => void;
  onClose: () => void;
}) {
  const t = useTypedForm<Form>(formOf(props.initial));
  const { form, set } = t;
  const pool = useAsync(() => listSubcontractors());
  const s = useSubmit({ leaves: true });

  const submit = () => {
    void s.run(async () => {
      const subcontract: SubcontractInput = { ...form, value: form.value.trim() === "" ? null : form.value, payDays: wholeOf("Payment days", form.payDays) };
      props.onSaved(changeValue(await props.change((version) => saveSubcontract({ projectId: props.projectId, version, subcontract }))));
    });
  };

  const isNew = props.initial.id === null;
  return (
    <FormDialog
      keepsTyped
      title={isNew ? "New subcontract" : "Subcontract terms"}
      testId="terms-dialog"
      width={620}
      action={isNew ? "Create subcontract" : "Save"}
      busy={s.busy}
      notice={props.notice}
      error={s.error ?? pool.error}
      aside={props.version !== null && <span className="muted grow-left">Version {props.version}</span>}
      onSubmit={submit}
      onClose={props.onClose}
    >
      <div className="form-grid">
        <Field label="Reference" value={form.ref} onChange={set("ref")} mono autoFocus />
        <Labelled label="Subcontractor">
          <select className="input" value={form.subcontractorId} onChange={(e) => set("subcontractorId")(Number(e.target.value))}>
            <option value={0}>Choose from the directory…</option>
            {(pool.value ?? []).map((p) => (
              <option key={p.id} value={p.id ?? 0}>
                {p.name}
                {p.trade ? ` — ${p.trade}` : ""}
              </option>
            ))}
          </select>
        </Labelled>
        <div className="span-2">
          <Field label="Package" value={form.package} onChange={set("package")} />
        </div>
        <DecimalField label="Agreed value" value={form.value} onChange={set("value")} placeholder="Blank = the sum of the lines" />
        <WholeField label="Payment days" value={form.payDays} onChange={set("payDays")} unit="days" />
        <DecimalField label="Retention" value={form.retentionPct} onChange={set("retentionPct")} unit="%" />
        <DecimalField label="Retention limit" value={form.retentionLimitPct} onChange={set("retentionLimitPct")} unit="%" />
        <DecimalField label="Advance" value={form.advancePct} onChange={set("advancePct")} unit="%" />
        <DecimalField label="Recovery" value={form.recoveryPct} onChange={set("recoveryPct")} unit="%" />
        <DecimalField label="VAT" value={form.vatPct} onChange={set("vatPct")} unit="%" />
        <DecimalField label="Materials on site" value={form.mosPct} onChange={set("mosPct")} unit="%" />
        <SelectField<SubcontractStatus>
          label="Status"
          value={form.status as SubcontractStatus}
          values={SUBCONTRACT_STATUS_VALUES}
          labels={SUBCONTRACT_STATUS_LABELS}
          onChange={(v) => set("status")(v)}
        />
      </div>
    </FormDialog>
  );
}
