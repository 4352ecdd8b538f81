// The workspace's productivity library: outputs by activity, kept beside the
// rate analyses. Writers add, edit and delete entries; readers only look.
import { useState } from "react";
import { deleteProductivity, listProductivity, saveProductivity, type Productivity } from "../../generated/bindings";
import { useSubmit } from "../../lib/useSubmit";
import { DecimalField, Field } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { listKeyHandler } from "../../lib/listKeys";
import { formatNumber } from "../../lib/decimalText";
import { useList } from "../../lib/useList";
import { ConfirmDialog } from "../../lib/ui/ConfirmDialog";
import { Notices } from "../../lib/ui/Notices";
import { Toolbar } from "../../lib/ui/Toolbar";

type Open = { kind: "new" } | { kind: "edit"; entry: Productivity } | { kind: "delete"; entry: Productivity } | null;

const EMPTY: Productivity = { id: null, activity: "", unit: "", resource: "", output: "", per: "day", notes: "" };

export function ProductivityTab(props: { canWrite: boolean }) {
  const list = useList(() => listProductivity());
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const [open, setOpen] = useState<Open>(null);

  const rows = list.rows ?? [];
  const index = rows.findIndex((r) => r.id === selectedId);
  const selected = index >= 0 ? rows[index] : null;

  const onKeyDown = listKeyHandler(
    rows,
    index,
    (r) => setSelectedId(r.id),
    props.canWrite ? { enter: (entry) => setOpen({ kind: "edit", entry }), remove: (entry) => setOpen({ kind: "delete", entry }) } : {},
  );

  const closed = () => {
    setOpen(null);
    void list.reload();
  };

  return (
    <>
      {props.canWrite && (
        <Toolbar
          label="Productivity actions"
          items={[
            { label: "New entry", tone: "primary", action: () => setOpen({ kind: "new" }) },
            { label: "Edit entry", disabled: !selected, action: () => selected && setOpen({ kind: "edit", entry: selected }) },
            { label: "Delete entry", disabled: !selected, action: () => selected && setOpen({ kind: "delete", entry: selected }) },
          ]}
        />
      )}
      <Notices error={list.error} errorId="tab-error" />
      <div className="aw-scroll">
        {list.rows && rows.length > 0 && (
          <table className="grid" tabIndex={0} onKeyDown={onKeyDown} aria-label="Productivity library" data-testid="productivity-list">
            <thead>
              <tr>
                <th>Activity</th>
                <th>Resource</th>
                <th className="num">Output</th>
                <th>Unit</th>
                <th>Per</th>
                <th>Notes</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((r) => (
                <tr
                  key={r.id}
                  aria-selected={r.id === selectedId}
                  data-activity={r.activity}
                  onClick={() => setSelectedId(r.id)}
                  onDoubleClick={() => props.canWrite && setOpen({ kind: "edit", entry: r })}
                >
                  <td className="wrap">{r.activity}</td>
                  <td>{r.resource}</td>
                  <td className="num mono">{formatNumber(r.output)}</td>
                  <td>{r.unit}</td>
                  <td>{r.per}</td>
                  <td className="muted wrap">{r.notes}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
        {list.rows && rows.length === 0 && <p className="aw-empty">The productivity library is empty.</p>}
      </div>

      {(open?.kind === "new" || open?.kind === "edit") && (
        <EntryDialog
          entry={open.kind === "edit" ? open.entry : null}
          onSaved={(id) => {
            setSelectedId(id);
            closed();
          }}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "delete" && (
        <ConfirmDialog
          title="Delete entry"
          text={`Delete the productivity entry “${open.entry.activity}”?`}
          action="Delete entry"
          run={() => deleteProductivity({ id: open.entry.id ?? 0 })}
          onDone={() => {
            setSelectedId(null);
            closed();
          }}
          onClose={() => setOpen(null)}
        />
      )}
    </>
  );
}

function EntryDialog(props: { entry: Productivity | null; onSaved: (id: number) => void; onClose: () => void }) {
  const [form, setForm] = useState<Productivity>(props.entry ?? EMPTY);
  const s = useSubmit({ leaves: true });
  const set = (key: keyof Productivity) => (v: string) => setForm((f) => ({ ...f, [key]: v }));
  return (
    <FormDialog
      title={props.entry ? "Edit productivity entry" : "New productivity entry"}
      testId="productivity-dialog"
      action="Save"
      busy={s.busy}
      error={s.error}
      onClose={props.onClose}
      onSubmit={() => void s.run(async () => props.onSaved(await saveProductivity({ entry: form })))}
    >
      <div className="form-grid">
        <div className="span-2">
          <Field label="Activity" value={form.activity} onChange={set("activity")} />
        </div>
        <Field label="Resource" value={form.resource} onChange={set("resource")} />
        <Field label="Unit" value={form.unit} onChange={set("unit")} />
        <DecimalField label="Output" value={form.output} onChange={set("output")} mono />
        <Field label="Per" value={form.per} onChange={set("per")} />
        <div className="span-2">
          <Field label="Notes" value={form.notes} onChange={set("notes")} />
        </div>
      </div>
    </FormDialog>
  );
}
