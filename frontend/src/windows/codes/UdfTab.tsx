// User-defined fields of the open project (the workspace-wide ones with them).
// Writers add project fields and delete fields; a deletion asks first, saying
// how many items lose their value.
import { useState, type FormEvent } from "react";
import { addUdf, countCodeUses, deleteUdf, listUdfs, UDF_KIND_VALUES, type Udf, type UdfKind } from "../../generated/bindings";
import { useDeleteAsk } from "./AskDelete";
import { Field } from "../../lib/ui/Field";
import { Notice } from "../../lib/ui/Notice";
import { itemsLosing, udfKindLabel, udfOptionsOf } from "./codesText";
import { isBlank } from "../../lib/whiteSpace";
import { useList } from "../../lib/useList";
import { UDF_KIND_LABELS } from "../../lib/labels";

export function UdfTab(props: { projectId: number; canWrite: boolean }) {
  const fields = useList(() => listUdfs({ projectId: props.projectId }));
  const [name, setName] = useState("");
  const [kind, setKind] = useState<UdfKind>("text");
  const [options, setOptions] = useState("");
  const [askDialog, ask] = useDeleteAsk(() => void fields.reload());
  const askDelete = (f: Udf) =>
    void fields.run(async () => {
      const n = await countCodeUses({ what: "udf", id: f.id });
      ask({
        title: "Delete field",
        text: `Delete the field “${f.name}” and its values${f.projectId === null ? " from every project" : ""}? ${itemsLosing(n, "its value")}`,
        action: "Delete field",
        run: () => deleteUdf({ udfId: f.id }),
      });
    });

  const add = async (e: FormEvent) => {
    e.preventDefault();
    if (isBlank(name)) return;
    // Options go along whatever the type, also when typed under List first.
    await fields.run(async () => {
      await addUdf({ projectId: props.projectId, name, kind, options: udfOptionsOf(options) });
      setName("");
      setOptions("");
    });
  };

  return (
    <div className="aw-scroll codes-page" data-testid="udf-tab">
      {askDialog}
      <Notice tone="error" testId="tab-error">
        {fields.error}
      </Notice>
      {fields.rows && (
        <table className="grid" aria-label="User-defined fields" data-testid="udf-list">
          <thead>
            <tr>
              <th>Field</th>
              <th>Type</th>
              <th>Options</th>
              {props.canWrite && <th />}
            </tr>
          </thead>
          <tbody>
            {fields.rows.map((f) => (
              <tr key={f.id} data-field={f.name}>
                <td>{f.name}</td>
                <td>{udfKindLabel(f.type)}</td>
                <td className="wrap">{f.options.join(", ")}</td>
                {props.canWrite && (
                  <td className="num">
                    <button type="button" className="btn btn-quiet" onClick={() => askDelete(f)}>
                      Delete
                    </button>
                  </td>
                )}
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {props.canWrite && (
        <form className="codes-form codes-form-row" onSubmit={add}>
          <div className="row">
            <div className="grow">
              <Field label="Field name" value={name} onChange={setName} />
            </div>
            <label className="field">
              <span>Type</span>
              <select className="input" value={kind} onChange={(e) => setKind(e.target.value as UdfKind)}>
                {UDF_KIND_VALUES.map((k) => (
                  <option key={k} value={k}>
                    {UDF_KIND_LABELS[k]}
                  </option>
                ))}
              </select>
            </label>
            {kind === "list" && (
              <div className="grow">
                <Field label="Options (comma separated)" value={options} onChange={setOptions} />
              </div>
            )}
            <button className="btn btn-primary codes-form-btn" disabled={isBlank(name)}>
              Add field
            </button>
          </div>
        </form>
      )}
      <p className="muted">User-defined fields appear in the BOQ Columns dialog and can be edited, filtered and grouped like any column.</p>
    </div>
  );
}
