// Raising or editing one inspection request. Texts go out as typed; the back
// end checks them and answers the request's id.
import { IR_STATUS_VALUES, saveIr, type Ir, type IrStatus, type ItemChoice } from "../../generated/bindings";
import { changeValue, type ChangeOutcome } from "../../lib/projectVersion";
import { DateField, DecimalField, Field, SelectField } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { useSubmit } from "../../lib/useSubmit";
import { useTypedForm } from "../../lib/useTypedForm";
import { localToday } from "../../lib/dates";
import { ItemSelect } from "../../lib/ui/ItemSelect";
import { IR_STATUS_LABELS } from "../../lib/labels";

export function IrDialog(props: {
  projectId: number;
  ir: Ir | null;
  items: ItemChoice[] | null;
  change: (run: (version: number) => Promise<number>) => Promise<ChangeOutcome<number>>;
  notice: string | null;
  // Why the record opens to be read only (readOnlyReason); none to edit it.
  readOnly?: string | null;
  onSaved: (id: number) => void;
  onClose: () => void;
}) {
  const r = props.ir;
  // Read again while open, the fields not typed over follow the request as stored.
  const t = useTypedForm({
    no: r?.no ?? "",
    itemId: r?.itemId ?? null,
    location: r?.location ?? "",
    qty: r?.qty ?? "",
    status: (r?.status as IrStatus) ?? "submitted",
    date: r?.date ?? localToday(),
    approvedDate: r?.approvedDate ?? "",
    remarks: r?.remarks ?? "",
  });
  const { form, set } = t;
  const s = useSubmit({ leaves: true });

  const submit = () =>
    void s.run(async () => {
      const ir: Ir = { id: r?.id ?? null, ...form, approvedDate: form.approvedDate || null };
      props.onSaved(changeValue(await props.change((version) => saveIr({ projectId: props.projectId, version, ir }))));
    });

  return (
    <FormDialog
      keepsTyped
      title={r ? "Edit inspection request" : "New inspection request"}
      testId="ir-dialog"
      width={560}
      action={r ? "Save" : "Add IR"}
      busy={s.busy}
      notice={props.notice}
      readOnly={props.readOnly}
      error={s.error}
      onSubmit={submit}
      onClose={props.onClose}
    >
      <div className="form-grid">
        <Field label="IR no" value={form.no} onChange={set("no")} mono autoFocus />
        <SelectField label="Status" value={form.status} values={IR_STATUS_VALUES} labels={IR_STATUS_LABELS} onChange={set("status")} />
        <div className="span-2">
          <ItemSelect items={props.items} value={form.itemId} onChange={set("itemId")} />
        </div>
        <Field label="Location" value={form.location} onChange={set("location")} />
        <DecimalField label="Quantity" value={form.qty} onChange={set("qty")} mono />
        <DateField label="IR date" value={form.date} onChange={set("date")} />
        <DateField label="Approval date" value={form.approvedDate} onChange={set("approvedDate")} />
        <div className="span-2">
          <Field label="Remarks" value={form.remarks} onChange={set("remarks")} />
        </div>
      </div>
    </FormDialog>
  );
}
