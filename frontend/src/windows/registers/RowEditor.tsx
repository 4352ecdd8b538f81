// One register row in a form: its reference and status, then one field per
// column of the register in the definition's order (computed columns shown,
// not entered). A refused or stale save leaves the form open with the text
// as typed; the row read again shows in the fields not typed over.
import type { ColDef, RegisterDef, RegisterRowInput } from "../../generated/bindings";
import { changeValue, type ChangeOutcome } from "../../lib/projectVersion";
import { DateField, Field, Labelled, SelectField } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { useSubmit } from "../../lib/useSubmit";
import { useTypedForm } from "../../lib/useTypedForm";
import { cellText } from "./registersModel";

export interface RowDraft {
  id: number | null;
  ref: string;
  status: string;
  values: Record<string, string>;
}

// "—" for no choice, then the choices as they read.
function choices(values: readonly string[]): { values: string[]; labels: Record<string, string> } {
  const labels: Record<string, string> = { "": "—" };
  for (const v of values) labels[v] = v;
  return { values: ["", ...values], labels };
}

const COL = "col:";

const INPUT_MODE: Partial<Record<ColDef["kind"], "decimal" | "numeric">> = { number: "decimal", money: "decimal", pct: "decimal", int: "numeric" };

export function RowEditor(props: {
  def: RegisterDef;
  row: RowDraft;
  notice: string | null;
  version: number | null;
  save: (row: RegisterRowInput) => Promise<ChangeOutcome<number>>;
  // Why the row opens to be read only (readOnlyReason); none to edit it.
  readOnly?: string | null;
  onSaved: () => void;
  onClose: () => void;
}) {
  const { def } = props;
  // One field a column, so each column typed over is kept on its own.
  const stored: Record<string, string | undefined> = { ref: props.row.ref, status: props.row.status };
  for (const c of def.cols) stored[COL + c.key] = props.row.values[c.key];
  const t = useTypedForm(stored);
  const draft = { ref: t.form.ref ?? "", status: t.form.status ?? "" };
  const valueOf = (key: string) => t.form[COL + key];
  const setValue = (key: string) => t.set(COL + key);
  const s = useSubmit({ leaves: true });

  const submit = () =>
    void s.run(async () => {
      const values: Record<string, string> = {};
      for (const c of def.cols) {
        const v = valueOf(c.key);
        if (!c.computed && v !== undefined) values[c.key] = v;
      }
      changeValue(await props.save({ id: props.row.id, ref: draft.ref, status: draft.status, values }));
      props.onSaved();
    });

  const statuses = choices(def.statuses);
  return (
    <FormDialog
      keepsTyped
      title={`${def.name} — ${props.row.id === null ? "new row" : props.row.ref}`}
      testId="row-editor"
      width={640}
      action="Save"
      busy={s.busy}
      notice={props.notice}
      readOnly={props.readOnly}
      error={s.error}
      aside={props.version !== null && <span className="muted grow-left">Version {props.version}</span>}
      onSubmit={submit}
      onClose={props.onClose}
    >
      <div className="form-grid">
        <Field label="Ref." value={draft.ref} onChange={t.set("ref")} placeholder="automatic" mono autoFocus />
        <SelectField label="Status" value={draft.status} values={statuses.values} labels={statuses.labels} onChange={t.set("status")} />
        {def.cols.map((c) => (
          <ColumnField key={c.key} col={c} value={valueOf(c.key) ?? ""} onChange={setValue(c.key)} />
        ))}
      </div>
    </FormDialog>
  );
}

function ColumnField(props: { col: ColDef; value: string; onChange: (v: string) => void }) {
  const { col } = props;
  if (col.computed) {
    return <Field label={col.label} value={cellText(col, props.value)} onChange={() => undefined} disabled unit="computed" />;
  }
  if (col.kind === "select") {
    const options = choices(col.options);
    // A stored value that is no longer an option still shows.
    if (!options.values.includes(props.value)) {
      options.values.push(props.value);
      options.labels[props.value] = props.value;
    }
    return <SelectField label={col.label} value={props.value} values={options.values} labels={options.labels} onChange={props.onChange} />;
  }
  if (col.kind === "long") {
    return (
      <Labelled label={col.label} className="span-2">
        <textarea className="input reg-long-input" value={props.value} onChange={(e) => props.onChange(e.target.value)} rows={2} />
      </Labelled>
    );
  }
  if (col.kind === "date") return <DateField label={col.label} value={props.value} onChange={props.onChange} />;
  return <Field label={col.label} value={props.value} onChange={props.onChange} inputMode={INPUT_MODE[col.kind]} mono={INPUT_MODE[col.kind] !== undefined} />;
}
