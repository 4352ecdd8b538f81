// Recording or editing one expense. Amounts go out as typed (the remaining
// one worked out until typed); the back end reads them and answers the
// expense's id. Read again while open, the fields not typed over follow the
// expense as stored.
import { EXPENSE_STATUS_VALUES, saveExpense, type CostCategory, type ExpenseRow, type ExpenseStatus, type ItemChoice } from "../../generated/bindings";
import { changeValue, type ChangeOutcome } from "../../lib/projectVersion";
import { DateField, DecimalField, Field, Labelled, SelectField } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { useSubmit } from "../../lib/useSubmit";
import { useTypedForm } from "../../lib/useTypedForm";
import { ItemSelect } from "../../lib/ui/ItemSelect";
import { localToday } from "../../lib/dates";
import { EXPENSE_STATUS_LABELS } from "../../lib/labels";
import { withAmount } from "./expenseForm";

export function ExpenseDialog(props: {
  projectId: number;
  expense: ExpenseRow | null;
  categories: CostCategory[];
  items: ItemChoice[] | null;
  change: (run: (version: number) => Promise<number>) => Promise<ChangeOutcome<number>>;
  notice: string | null;
  // Why the expense opens to be read only (readOnlyReason); none to edit it.
  readOnly?: string | null;
  onSaved: (id: number) => void;
  onClose: () => void;
}) {
  const e = props.expense;
  const t = useTypedForm({
    date: e?.date ?? localToday(),
    costCategory: e?.costCategory ?? props.categories[0]?.key ?? "",
    description: e?.description ?? "",
    vendor: e?.vendor ?? "",
    docRef: e?.docRef ?? "",
    itemId: e?.itemId ?? null,
    budget: e?.budget ?? "",
    actual: e?.actual ?? "",
    remaining: e?.remaining ?? "",
    status: (e?.status as ExpenseStatus) ?? "approved",
  });
  const { form, set } = t;
  const s = useSubmit({ leaves: true });

  const submit = () =>
    void s.run(async () => {
      const expense: ExpenseRow = { id: e?.id ?? null, ...form, budget: form.budget || null, remaining: form.remaining || null };
      const id = changeValue(await props.change((version) => saveExpense({ projectId: props.projectId, version, expense })));
      props.onSaved(id);
    });

  return (
    <FormDialog
      keepsTyped
      title={props.readOnly && e ? `Expense of ${e.date}` : e ? "Edit expense" : "New expense"}
      testId="expense-dialog"
      width={600}
      action={e ? "Save" : "Add expense"}
      busy={s.busy}
      notice={props.notice}
      readOnly={props.readOnly}
      error={s.error}
      onSubmit={submit}
      onClose={props.onClose}
    >
      <div className="form-grid">
        <DateField label="Date" value={form.date} onChange={set("date")} autoFocus />
        <Labelled label="Category">
          <select className="input" value={form.costCategory} onChange={(ev) => set("costCategory")(ev.target.value)}>
            {props.categories.map((c) => (
              <option key={c.key} value={c.key}>
                {c.name}
              </option>
            ))}
          </select>
        </Labelled>
        <div className="span-2">
          <Field label="Description" value={form.description} onChange={set("description")} />
        </div>
        <Field label="Vendor" value={form.vendor} onChange={set("vendor")} />
        <Field label="Doc ref" value={form.docRef} onChange={set("docRef")} mono />
        <div className="span-2">
          <ItemSelect items={props.items} value={form.itemId} onChange={set("itemId")} />
        </div>
        <DecimalField label="Budget" value={form.budget} onChange={(v) => t.update((f) => withAmount(f, "budget", v))} mono />
        <DecimalField label="Actual" value={form.actual} onChange={(v) => t.update((f) => withAmount(f, "actual", v))} mono />
        <DecimalField label="Remaining" value={form.remaining} onChange={set("remaining")} mono />
        <SelectField label="Status" value={form.status} values={EXPENSE_STATUS_VALUES} labels={EXPENSE_STATUS_LABELS} onChange={set("status")} />
      </div>
    </FormDialog>
  );
}
