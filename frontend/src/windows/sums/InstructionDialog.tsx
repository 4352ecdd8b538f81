// Creating or editing one instruction against a sum, under the project's
// version lock.
import { saveInstruction, type Instruction, type SumRow } from "../../generated/bindings";
import { changeValue, type ChangeOutcome } from "../../lib/projectVersion";
import { DateField, DecimalField, Field, Labelled } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { useSubmit } from "../../lib/useSubmit";
import { useTypedForm } from "../../lib/useTypedForm";
import { localToday } from "../../lib/dates";
import { instructionFormOf, instructionOf, newInstructionForm, sumChoices, sumTitle, type InstructionForm } from "./sumForms";

export function InstructionDialog(props: {
  projectId: number;
  sums: SumRow[];
  instruction: Instruction | null;
  defaultItemId: number | null;
  change: (run: (version: number) => Promise<number>) => Promise<ChangeOutcome<number>>;
  notice: string | null;
  version: number | null;
  onSaved: (id: number, itemId: number) => void;
  onClose: () => void;
}) {
  const { instruction } = props;
  // Read again while open, the fields not typed over follow the instruction as stored.
  const { form, set } = useTypedForm<InstructionForm>(
    instruction ? instructionFormOf(instruction) : newInstructionForm(props.defaultItemId ?? sumChoices(props.sums, "")[0]?.itemId ?? null, localToday()),
  );
  const s = useSubmit({ leaves: true });

  const submit = () => {
    const read = instructionOf(form, instruction?.id ?? null);
    if (!read.ok) return s.setError(read.message);
    void s.run(async () => {
      const id = changeValue(await props.change((version) => saveInstruction({ projectId: props.projectId, version, instruction: read.instruction })));
      props.onSaved(id, read.instruction.itemId);
    });
  };

  return (
    <FormDialog
      keepsTyped
      title={instruction ? "Edit instruction" : "New instruction"}
      testId="instruction-dialog"
      width={560}
      action={instruction ? "Save" : "Add instruction"}
      busy={s.busy}
      notice={props.notice}
      error={s.error}
      aside={props.version !== null && <span className="muted grow-left">Version {props.version}</span>}
      onSubmit={submit}
      onClose={props.onClose}
    >
      <div className="form-grid">
        <Labelled label="Sum" className="span-2">
          <select className="input" value={form.itemId} onChange={(e) => set("itemId")(e.target.value)}>
            {form.itemId === "" && <option value="">Choose a sum</option>}
            {sumChoices(props.sums, form.itemId).map((sum) => (
              <option key={sum.itemId} value={String(sum.itemId)}>
                {sumTitle(sum)}
              </option>
            ))}
          </select>
        </Labelled>
        <Field label="Ref." value={form.ref} onChange={set("ref")} mono />
        <DateField label="Date" value={form.date} onChange={set("date")} />
        <div className="span-2">
          <Field label="Description" value={form.description} onChange={set("description")} />
        </div>
        <DecimalField label="Amount" value={form.amount} onChange={set("amount")} mono />
        <DecimalField label="Qty" value={form.qty} onChange={set("qty")} mono />
      </div>
    </FormDialog>
  );
}
