// One manual input in a form: every field of its type, three to a line, long
// texts across the whole line. A refused or stale save leaves the form open
// with the text as typed.
import { useState } from "react";
import type { InputField, InputType } from "../../generated/bindings";
import { changeValue, type ChangeOutcome } from "../../lib/projectVersion";
import { DateField, Field, Labelled, SelectField } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { useSubmit } from "../../lib/useSubmit";
import { shownValue, valuesToSend } from "./inputsModel";

export function InputEditor(props: {
  type: InputType;
  id: number | null;
  // The stored row's values; none for a new row.
  values: Record<string, string> | null;
  notice: string | null;
  save: (values: Record<string, string>) => Promise<ChangeOutcome<number>>;
  onSaved: () => void;
  onClose: () => void;
}) {
  const [changed, setChanged] = useState<Record<string, string>>({});
  const s = useSubmit({ leaves: true });
  const current = { ...(props.values ?? {}), ...changed };

  const submit = () =>
    void s.run(async () => {
      changeValue(await props.save(valuesToSend(props.type, props.values, changed)));
      props.onSaved();
    });

  return (
    <FormDialog
      keepsTyped
      title={`${props.type.label} — ${props.id === null ? "new" : "edit"}`}
      testId="input-editor"
      width={640}
      action="Save"
      busy={s.busy}
      notice={props.notice}
      error={s.error}
      onSubmit={submit}
      onClose={props.onClose}
    >
      <div className="form-grid dash-input-grid">
        {props.type.fields.map((f, i) => (
          <InputFieldControl key={f.key} field={f} value={shownValue(f, current)} first={i === 0} onChange={(v) => setChanged((c) => ({ ...c, [f.key]: v }))} />
        ))}
      </div>
    </FormDialog>
  );
}

function InputFieldControl(props: { field: InputField; value: string; first: boolean; onChange: (v: string) => void }) {
  const { field } = props;
  if (field.kind === "select") {
    const labels = Object.fromEntries(field.options.map((o) => [o, o]));
    return <SelectField label={field.label} value={props.value} values={field.options} labels={labels} onChange={props.onChange} />;
  }
  if (field.kind === "long") {
    return (
      <Labelled label={field.label} className="dash-input-wide">
        <textarea className="input" value={props.value} rows={2} onChange={(e) => props.onChange(e.target.value)} />
      </Labelled>
    );
  }
  if (field.kind === "date") return <DateField label={field.label} value={props.value} onChange={props.onChange} autoFocus={props.first} />;
  const numeric = field.kind === "money" || field.kind === "pct" || field.kind === "int";
  return (
    <Field
      label={field.label}
      value={props.value}
      onChange={props.onChange}
      placeholder={field.key === "ref" ? "automatic" : undefined}
      inputMode={numeric ? "decimal" : undefined}
      mono={numeric}
      autoFocus={props.first}
    />
  );
}
