// Adding or changing one line of a variation. Omissions and rate changes
// name the BoQ item they change; its rate is shown beside the new one.
import { saveVoLine, type ItemChoice, type ItemRow, type VoLineRow, VO_LINE_MODE_VALUES } from "../../generated/bindings";
import { itemChoiceLabel, keptChoice } from "../../lib/itemChoices";
import { changeValue, type ChangeOutcome } from "../../lib/projectVersion";
import { DecimalField, Field, Labelled, SelectField } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { useSubmit } from "../../lib/useSubmit";
import { useTypedForm } from "../../lib/useTypedForm";
import { rateText } from "../../lib/decimalText";
import { lineFormOf, lineOf, needsItem, withItem, type LineForm } from "./variationModel";
import { VO_LINE_MODE_LABELS } from "../../lib/labels";

export function LineDialog(props: {
  variationId: number;
  line: VoLineRow | null;
  items: ItemRow[];
  // The window's item choices, for a line whose item was deleted since.
  choices: ItemChoice[] | null;
  change: (run: (version: number) => Promise<number>) => Promise<ChangeOutcome<number>>;
  notice: string | null;
  onSaved: () => void;
  onClose: () => void;
}) {
  // Read again while open, the fields not typed over follow the line as stored.
  const t = useTypedForm<LineForm>(lineFormOf(props.line));
  const { form, set } = t;
  const s = useSubmit({ leaves: true });
  const item = props.items.find((i) => String(i.id) === form.boqItemId) ?? null;
  // A line whose item was deleted since keeps it chosen, named and marked.
  const kept = keptChoice(props.choices, form.boqItemId === "" ? null : Number(form.boqItemId));
  const missingItem = needsItem(form.mode) && form.boqItemId === "";

  const submit = () =>
    void s.run(async () => {
      const line = lineOf(form, props.line?.id ?? null);
      changeValue(await props.change((version) => saveVoLine({ variationId: props.variationId, version, line })));
      props.onSaved();
    });

  return (
    <FormDialog
      keepsTyped
      title={props.line ? "Edit line" : "New line"}
      testId="vo-line-dialog"
      width={600}
      action={props.line ? "Save" : "Add line"}
      busy={s.busy}
      disabled={missingItem}
      notice={props.notice}
      error={s.error}
      onSubmit={submit}
      onClose={props.onClose}
    >
      <div className="form-grid">
        <SelectField label="Mode" value={form.mode} values={VO_LINE_MODE_VALUES} labels={VO_LINE_MODE_LABELS} onChange={set("mode")} />
        <Labelled label={needsItem(form.mode) ? "BOQ item" : "BOQ item (optional)"}>
          <select
            className="input"
            value={form.boqItemId}
            onChange={(e) => {
              const next = props.items.find((i) => String(i.id) === e.target.value) ?? null;
              if (!next && kept && e.target.value === String(kept.id)) return;
              t.update((f) => withItem(f, next, item));
            }}
          >
            <option value="">{needsItem(form.mode) ? "Choose an item" : "None"}</option>
            {kept && <option value={String(kept.id)}>{itemChoiceLabel(kept)}</option>}
            {props.items.map((i) => (
              <option key={i.id} value={String(i.id)}>
                {i.ref} – {i.description}
              </option>
            ))}
          </select>
        </Labelled>
        <div className="span-2">
          <Field label="Description" value={form.description} onChange={set("description")} />
        </div>
        <Field label="Unit" value={form.unit} onChange={set("unit")} disabled={needsItem(form.mode)} />
        <DecimalField label="Qty" value={form.qty} onChange={set("qty")} mono />
        <DecimalField label="Rate" value={form.rate} onChange={set("rate")} mono />
        <Labelled label="Original rate">
          <input
            className="input input-mono num"
            value={item ? rateText(item.rate) : kept && props.line?.originalRate ? rateText(props.line.originalRate) : ""}
            readOnly
            tabIndex={-1}
          />
        </Labelled>
      </div>
    </FormDialog>
  );
}
