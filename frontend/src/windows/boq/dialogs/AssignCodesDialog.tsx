// Gives the selected BoQ items one value of a code type, or takes it away.
// New types and values can be made on the spot; types made here always
// belong to the open project.
import { useCallback, useEffect, useState } from "react";
import { addCodeType, addCodeValue, editBoqCells, listCodeTypes, type BoqPatch, type CodeType } from "../../../generated/bindings";
import { errorMessage } from "../../../lib/errors";
import { Dialog } from "../../../lib/ui/Dialog";
import { Field, Labelled } from "../../../lib/ui/Field";
import { Notice } from "../../../lib/ui/Notice";
import { useSubmit } from "../../../lib/useSubmit";
import { isBlank } from "../../../lib/whiteSpace";
import "./dialogs.css";

export function codeTypeLabel(t: CodeType): string {
  return t.projectId === null ? `${t.name} (global)` : t.name;
}

export function AssignCodesDialog(props: { projectId: number; version: number; itemIds: number[]; onPatched: (patch: BoqPatch) => void; onClose: () => void }) {
  const { projectId } = props;
  const [types, setTypes] = useState<CodeType[] | null>(null);
  const [typeId, setTypeId] = useState<number | null>(null);
  const [valueId, setValueId] = useState<number | null>(null);
  const [newType, setNewType] = useState("");
  const [newCode, setNewCode] = useState("");
  const [newDescription, setNewDescription] = useState("");
  const s = useSubmit();

  const refresh = useCallback(async () => {
    const list = await listCodeTypes({ projectId });
    setTypes(list);
    return list;
  }, [projectId]);

  useEffect(() => {
    refresh().then(
      (list) => setTypeId((t) => t ?? list[0]?.id ?? null),
      (e) => s.setError(errorMessage(e)),
    );
  }, [refresh]);

  const type = types?.find((t) => t.id === typeId) ?? null;

  const addType = () =>
    s.run(async () => {
      const id = await addCodeType({ projectId, name: newType });
      setNewType("");
      await refresh();
      setTypeId(id);
      setValueId(null);
    });

  const addValue = () =>
    s.run(async () => {
      if (typeId === null) return;
      const id = await addCodeValue({ typeId, code: newCode, description: newDescription });
      setNewCode("");
      setNewDescription("");
      await refresh();
      setValueId(id);
    });

  const assign = (value: number | null) =>
    s.run(async () => {
      if (typeId === null) return;
      const patch = await editBoqCells({
        projectId,
        version: props.version,
        edits: props.itemIds.map((itemId) => ({ itemId, field: `code:${typeId}`, value: value === null ? null : String(value) })),
      });
      props.onPatched(patch);
      props.onClose();
    });

  const count = props.itemIds.length;
  return (
    <Dialog
      title="Assign codes"
      onClose={props.onClose}
      testId="assign-codes-dialog"
      width={560}
      footer={
        <>
          <button type="button" className="btn" onClick={props.onClose}>
            Cancel
          </button>
          <button type="button" className="btn" disabled={s.busy || !type || count === 0} onClick={() => void assign(null)}>
            Clear
          </button>
          <button type="button" className="btn btn-primary" disabled={s.busy || !type || valueId === null || count === 0} onClick={() => void assign(valueId)}>
            Assign
          </button>
        </>
      }
    >
      <Notice tone="error" testId="dialog-error">
        {s.error}
      </Notice>
      {types && types.length === 0 && <p className="muted">No code types yet.</p>}
      {types && types.length > 0 && (
        <div className="form-grid">
          <Labelled label="Code type">
            <select
              className="input"
              value={typeId ?? ""}
              onChange={(e) => {
                setTypeId(Number(e.target.value));
                setValueId(null);
              }}
            >
              {types.map((t) => (
                <option key={t.id} value={t.id}>
                  {codeTypeLabel(t)}
                </option>
              ))}
            </select>
          </Labelled>
          <Labelled label="Value">
            <select className="input" value={valueId ?? ""} onChange={(e) => setValueId(e.target.value === "" ? null : Number(e.target.value))}>
              <option value=""></option>
              {type?.values.map((v) => (
                <option key={v.id} value={v.id}>
                  {`${v.code} — ${v.description}`}
                </option>
              ))}
            </select>
          </Labelled>
        </div>
      )}
      {type && (
        <form
          className="bd-inline"
          onSubmit={(e) => {
            e.preventDefault();
            if (!isBlank(newCode)) void addValue();
          }}
        >
          <Field label="New value code" value={newCode} onChange={setNewCode} />
          <Field label="Description" value={newDescription} onChange={setNewDescription} />
          <button className="btn" disabled={s.busy || isBlank(newCode)}>
            Create
          </button>
        </form>
      )}
      <form
        className="bd-inline"
        onSubmit={(e) => {
          e.preventDefault();
          if (!isBlank(newType)) void addType();
        }}
      >
        <Field label="New code type" placeholder="e.g. Zone" value={newType} onChange={setNewType} />
        <button className="btn" disabled={s.busy || isBlank(newType)}>
          Add code type
        </button>
      </form>
    </Dialog>
  );
}
