// One subcontract line, free or linked to a BoQ item. What a linked line
// leaves blank (description, unit, quantity, rate) comes from its item, the
// quantity through the split when one is given.
import { useState } from "react";
import { saveScLine, type ItemChoice, type ScLine, type ScLineInput } from "../../generated/bindings";
import { changeValue, type ChangeOutcome } from "../../lib/projectVersion";
import { DecimalField, Field } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { ItemSelect } from "../../lib/ui/ItemSelect";
import { useSubmit } from "../../lib/useSubmit";
import { useTypedForm } from "../../lib/useTypedForm";

interface Form {
  boqItemId: number | null;
  subItemCode: string;
  description: string;
  unit: string;
  qty: string;
  rate: string;
  splitPct: string;
  splitQty: string;
}

const formOf = (l: ScLine | null): Form =>
  l
    ? {
        boqItemId: l.boqItemId,
        subItemCode: l.subItemCode,
        description: l.description,
        unit: l.unit,
        qty: l.qty,
        rate: l.rate,
        splitPct: l.splitPct ?? "",
        splitQty: l.splitQty ?? "",
      }
    : { boqItemId: null, subItemCode: "", description: "", unit: "", qty: "", rate: "", splitPct: "", splitQty: "" };

const given = (text: string) => (text.trim() === "" ? null : text);

export function LineDialog(props: {
  subcontractId: number;
  // The window's item choices: a line's item deleted since among them, marked.
  items: ItemChoice[] | null;
  line: ScLine | null;
  change: <R>(run: (version: number) => Promise<R>) => Promise<ChangeOutcome<R>>;
  notice: string | null;
  onSaved: (id: number) => void;
  onClose: () => void;
}) {
  // Read again while open, the fields not typed over follow the line as stored.
  const { form, set } = useTypedForm<Form>(formOf(props.line));
  const s = useSubmit({ leaves: true });

  const submit = () => {
    const line: ScLineInput = {
      id: props.line?.id ?? null,
      boqItemId: form.boqItemId,
      subItemCode: form.subItemCode,
      description: form.description,
      unit: form.unit,
      qty: given(form.qty),
      rate: given(form.rate),
      splitPct: given(form.splitPct),
      splitQty: given(form.splitQty),
    };
    void s.run(async () => props.onSaved(changeValue(await props.change((version) => saveScLine({ subcontractId: props.subcontractId, version, line })))));
  };

  return (
    <FormDialog
      keepsTyped
      title={props.line ? "Edit line" : "Add line"}
      testId="line-dialog"
      width={600}
      action={props.line ? "Save" : "Add line"}
      busy={s.busy}
      notice={props.notice}
      error={s.error}
      onSubmit={submit}
      onClose={props.onClose}
    >
      <div className="form-grid">
        <ItemSelect
          label="BOQ item"
          none="None (a line of its own)"
          className="span-2"
          autoFocus
          items={props.items}
          value={form.boqItemId}
          onChange={set("boqItemId")}
        />
        <Field label="Code" value={form.subItemCode} onChange={set("subItemCode")} mono />
        <Field label="Unit" value={form.unit} onChange={set("unit")} />
        <div className="span-2">
          <Field label="Description" value={form.description} onChange={set("description")} />
        </div>
        <DecimalField label="Quantity" value={form.qty} onChange={set("qty")} placeholder={form.boqItemId !== null ? "From the split or the item" : ""} />
        <DecimalField label="Rate" value={form.rate} onChange={set("rate")} placeholder={form.boqItemId !== null ? "The BOQ rate" : ""} />
        <DecimalField label="Split %" value={form.splitPct} onChange={set("splitPct")} unit="%" />
        <DecimalField label="Split quantity" value={form.splitQty} onChange={set("splitQty")} />
      </div>
    </FormDialog>
  );
}
