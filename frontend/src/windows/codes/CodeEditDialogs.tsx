// Renaming a code type and correcting a code value in place, so a typo is
// mended once rather than by deleting the value from every item.
import { useState } from "react";
import { renameCodeType, updateCodeValue, type CodeType, type CodeValue } from "../../generated/bindings";
import { Field } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { useSubmit } from "../../lib/useSubmit";
import { isBlank } from "../../lib/whiteSpace";

export function RenameTypeDialog(props: { type: CodeType; onSaved: () => void; onClose: () => void }) {
  const [name, setName] = useState(props.type.name);
  const s = useSubmit({ leaves: true });
  return (
    <FormDialog
      title="Rename code type"
      testId="rename-type-dialog"
      action="Rename"
      busy={s.busy}
      disabled={isBlank(name)}
      error={s.error}
      onSubmit={() =>
        void s.run(async () => {
          await renameCodeType({ typeId: props.type.id, name });
          props.onSaved();
        })
      }
      onClose={props.onClose}
    >
      <Field label="Code type name" value={name} onChange={setName} autoFocus />
    </FormDialog>
  );
}

export function EditValueDialog(props: { type: CodeType; value: CodeValue; onSaved: () => void; onClose: () => void }) {
  const [code, setCode] = useState(props.value.code);
  const [description, setDescription] = useState(props.value.description);
  const s = useSubmit({ leaves: true });
  return (
    <FormDialog
      title={`Edit value of ${props.type.name}`}
      testId="edit-value-dialog"
      action="Save"
      busy={s.busy}
      disabled={isBlank(code)}
      error={s.error}
      onSubmit={() =>
        void s.run(async () => {
          await updateCodeValue({ valueId: props.value.id, code, description });
          props.onSaved();
        })
      }
      onClose={props.onClose}
    >
      <p className="muted">Every item that carries this value shows the new code.</p>
      <Field label="Code" value={code} onChange={setCode} mono autoFocus />
      <Field label="Description" value={description} onChange={setDescription} />
    </FormDialog>
  );
}
