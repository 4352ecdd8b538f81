// Code types of the open project (the workspace-wide ones with them) and the
// values of the chosen type. Writers add and delete both; a deletion asks
// first, saying how many items lose the code.
import { useState, type FormEvent } from "react";
import { addCodeType, addCodeValue, countCodeUses, deleteCodeType, deleteCodeValue, listCodeTypes, type CodeType, type CodeValue } from "../../generated/bindings";
import { useDeleteAsk } from "./AskDelete";
import { EditValueDialog, RenameTypeDialog } from "./CodeEditDialogs";
import { Field } from "../../lib/ui/Field";
import { codeTypeScopeLabel, itemsLosing } from "./codesText";
import { isBlank } from "../../lib/whiteSpace";
import { useList } from "../../lib/useList";
import { Notices } from "../../lib/ui/Notices";

export function CodesTab(props: { projectId: number; canWrite: boolean }) {
  const types = useList(() => listCodeTypes({ projectId: props.projectId }));
  const [chosenId, setChosenId] = useState<number | null>(null);
  const [typeName, setTypeName] = useState("");
  const [global, setGlobal] = useState(false);
  const [code, setCode] = useState("");
  const [description, setDescription] = useState("");

  const rows = types.rows ?? [];
  const chosen = rows.find((t) => t.id === chosenId) ?? null;
  const [askDialog, ask] = useDeleteAsk(() => void types.reload());
  const [renaming, setRenaming] = useState<CodeType | null>(null);
  const [editing, setEditing] = useState<CodeValue | null>(null);

  const askDeleteType = (t: CodeType) =>
    void types.run(async () => {
      const n = await countCodeUses({ what: "codeType", id: t.id });
      const values = t.values.length === 0 ? "" : t.values.length === 1 ? " with its value" : ` with its ${t.values.length} values`;
      ask({
        title: "Delete code type",
        text: `Delete the code type “${t.name}”${values}${t.projectId === null ? " from every project" : ""}? ${itemsLosing(n, "its code")}`,
        action: "Delete code type",
        run: () => deleteCodeType({ typeId: t.id }),
      });
    });
  const askDeleteValue = (t: CodeType, v: CodeValue) =>
    void types.run(async () => {
      const n = await countCodeUses({ what: "codeValue", id: v.id });
      ask({
        title: "Delete code value",
        text: `Delete the value “${v.code}” of “${t.name}”? ${itemsLosing(n, "it")}`,
        action: "Delete value",
        run: () => deleteCodeValue({ valueId: v.id }),
      });
    });

  const addType = async (e: FormEvent) => {
    e.preventDefault();
    if (isBlank(typeName)) return;
    await types.run(async () => {
      const id = await addCodeType({ projectId: global ? null : props.projectId, name: typeName });
      setChosenId(id);
      setTypeName("");
    });
  };
  const addValue = async (e: FormEvent) => {
    e.preventDefault();
    if (!chosen || isBlank(code)) return;
    const typeId = chosen.id;
    await types.run(async () => {
      await addCodeValue({ typeId, parentId: null, code, description });
      setCode("");
      setDescription("");
    });
  };

  return (
    <div className="codes-tab" data-testid="codes-tab">
      <Notices error={types.error} errorId="tab-error" />
      {askDialog}
      {renaming && (
        <RenameTypeDialog
          type={renaming}
          onSaved={() => {
            setRenaming(null);
            void types.reload();
          }}
          onClose={() => setRenaming(null)}
        />
      )}
      {editing && chosen && (
        <EditValueDialog
          type={chosen}
          value={editing}
          onSaved={() => {
            setEditing(null);
            void types.reload();
          }}
          onClose={() => setEditing(null)}
        />
      )}
      <div className="aw-split">
        <div className="aw-pane">
          {types.rows && rows.length === 0 && <p className="aw-empty">No code types yet.</p>}
          {rows.length > 0 && (
            <table className="grid" aria-label="Code types" data-testid="code-types">
              <thead>
                <tr>
                  <th>Code type</th>
                  <th>Scope</th>
                  <th className="num">Values</th>
                </tr>
              </thead>
              <tbody>
                {rows.map((t) => (
                  <tr key={t.id} aria-selected={t.id === chosenId} data-type={t.name} onClick={() => setChosenId(t.id)}>
                    <td>{t.name}</td>
                    <td>
                      <span className="tag">{codeTypeScopeLabel(t)}</span>
                    </td>
                    <td className="num">{t.values.length}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
          {props.canWrite && (
            <form className="codes-form" onSubmit={addType}>
              <div className="row">
                <div className="grow">
                  <Field label="New code type" value={typeName} onChange={setTypeName} />
                </div>
                <button className="btn btn-primary codes-form-btn" disabled={isBlank(typeName)}>
                  Add code type
                </button>
              </div>
              <label className="check">
                <input type="checkbox" checked={global} onChange={(e) => setGlobal(e.target.checked)} />
                Global (all projects)
              </label>
            </form>
          )}
        </div>
        <aside className="aw-pane aw-side" aria-label="Code values" data-testid="code-values">
          {chosen ? (
            <>
              <div className="side-kicker">{codeTypeScopeLabel(chosen)}</div>
              <h2>{chosen.name}</h2>
              {props.canWrite && (
                <div className="side-actions">
                  <button type="button" className="btn" onClick={() => setRenaming(chosen)}>
                    Rename code type
                  </button>
                  <button type="button" className="btn btn-danger" onClick={() => askDeleteType(chosen)}>
                    Delete code type
                  </button>
                </div>
              )}
              <table className="grid codes-values" aria-label="Values">
                <thead>
                  <tr>
                    <th>Code</th>
                    <th>Description</th>
                    {props.canWrite && <th />}
                  </tr>
                </thead>
                <tbody>
                  {chosen.values.map((v) => (
                    <tr key={v.id} data-code={v.code}>
                      <td className="mono">{v.code}</td>
                      <td className="wrap">{v.description}</td>
                      {props.canWrite && (
                        <td className="num">
                          <button type="button" className="btn btn-quiet" onClick={() => setEditing(v)}>
                            Edit
                          </button>
                          <button type="button" className="btn btn-quiet" onClick={() => askDeleteValue(chosen, v)}>
                            Delete
                          </button>
                        </td>
                      )}
                    </tr>
                  ))}
                </tbody>
              </table>
              {props.canWrite && (
                <form className="codes-form" onSubmit={addValue}>
                  <Field label="Code" value={code} onChange={setCode} mono />
                  <Field label="Description" value={description} onChange={setDescription} />
                  <button className="btn btn-primary" disabled={isBlank(code)}>
                    Add value
                  </button>
                </form>
              )}
            </>
          ) : (
            <p className="muted">{rows.length > 0 ? "Choose a code type to see its values." : ""}</p>
          )}
        </aside>
      </div>
    </div>
  );
}
