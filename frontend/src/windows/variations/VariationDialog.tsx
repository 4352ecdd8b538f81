// Creating a variation or changing its header, under the project's version
// lock. "Same bill" asks for the bill that takes added work without an item.
// The header read again while open shows in the fields not typed over.
import { saveVariation, type BillRow, type VariationRow, VO_INTEGRATION_VALUES } from "../../generated/bindings";
import { changeValue, type ChangeOutcome } from "../../lib/projectVersion";
import { DateField, Field, Labelled, SelectField } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { useSubmit } from "../../lib/useSubmit";
import { useTypedForm } from "../../lib/useTypedForm";
import { headerFormOf, headerOf, type HeaderForm } from "./variationModel";
import { VO_INTEGRATION_LABELS } from "../../lib/labels";

export function VariationDialog(props: {
  projectId: number;
  row: VariationRow | null;
  // The reference a new variation is offered.
  nextRef: string;
  bills: BillRow[];
  change: (run: (version: number) => Promise<number>) => Promise<ChangeOutcome<number>>;
  notice: string | null;
  // Why the order opens to be read only (readOnlyReason); none to edit it.
  readOnly?: string | null;
  onSaved: (id: number) => void;
  onClose: () => void;
}) {
  const { form, set } = useTypedForm<HeaderForm>(headerFormOf(props.row, props.nextRef));
  const s = useSubmit({ leaves: true });
  // The bill the variation holds, deleted since: still chosen, named marked.
  const held = props.row?.billId ?? null;
  const keptBill = held !== null && props.row?.billLabel && !props.bills.some((b) => b.id === held) ? { id: held, label: props.row.billLabel } : null;

  const submit = () =>
    void s.run(async () => {
      const header = headerOf(form, props.row?.id ?? null);
      const id = changeValue(await props.change((version) => saveVariation({ projectId: props.projectId, version, header })));
      props.onSaved(id);
    });

  return (
    <FormDialog
      keepsTyped
      title={props.readOnly && props.row ? `Variation ${props.row.ref}` : props.row ? "Edit variation" : "New variation"}
      testId="variation-dialog"
      width={560}
      action={props.row ? "Save" : "Create variation"}
      busy={s.busy}
      notice={props.notice}
      readOnly={props.readOnly}
      error={s.error}
      onSubmit={submit}
      onClose={props.onClose}
    >
      <div className="form-grid">
        <Field label="Ref." value={form.ref} onChange={set("ref")} mono />
        <DateField label="Date" value={form.date} onChange={set("date")} />
        <div className="span-2">
          <Field label="Title" value={form.title} onChange={set("title")} />
        </div>
        <Labelled label="Reason" className="span-2">
          <textarea className="input vo-reason" value={form.reason} onChange={(e) => set("reason")(e.target.value)} rows={2} />
        </Labelled>
        <SelectField label="Integration" value={form.integration} values={VO_INTEGRATION_VALUES} labels={VO_INTEGRATION_LABELS} onChange={set("integration")} />
        {form.integration === "same" && (
          <Labelled label="Bill for added work">
            <select className="input" value={form.billId} onChange={(e) => set("billId")(e.target.value)}>
              <option value="">None</option>
              {keptBill && <option value={String(keptBill.id)}>{keptBill.label}</option>}
              {props.bills.map((b) => (
                <option key={b.id} value={String(b.id)}>
                  {b.no} – {b.name}
                </option>
              ))}
            </select>
          </Labelled>
        )}
      </div>
    </FormDialog>
  );
}
