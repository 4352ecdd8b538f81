// The subcontractor pool, shared by every project: listed by name, added,
// edited and deleted here. It carries no project version.
import { useState } from "react";
import { deleteSubcontractor, listSubcontractors, saveSubcontractor, type Subcontractor } from "../../generated/bindings";
import { Field, Labelled } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { listKeyHandler } from "../../lib/listKeys";
import { useSubmit } from "../../lib/useSubmit";
import { useList } from "../../lib/useList";
import { ConfirmDialog } from "../../lib/ui/ConfirmDialog";
import { Notices } from "../../lib/ui/Notices";
import { Toolbar } from "../../lib/ui/Toolbar";

type Open = { kind: "new" } | { kind: "edit"; entry: Subcontractor } | { kind: "delete"; entry: Subcontractor } | null;

const RATINGS = [0, 1, 2, 3, 4, 5];

export function DirectoryTab(props: { canWrite: boolean }) {
  const list = useList(() => listSubcontractors());
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const [open, setOpen] = useState<Open>(null);
  const rows = list.rows ?? [];
  const index = rows.findIndex((r) => r.id === selectedId);
  const selected = index >= 0 ? rows[index] : null;

  const onKeyDown = listKeyHandler(
    rows,
    index,
    (r) => setSelectedId(r.id ?? null),
    props.canWrite ? { enter: (entry) => setOpen({ kind: "edit", entry }), remove: (entry) => setOpen({ kind: "delete", entry }) } : {},
  );

  return (
    <>
      {props.canWrite && (
        <Toolbar
          label="Subcontractor actions"
          items={[
            { label: "New subcontractor", tone: "primary", action: () => setOpen({ kind: "new" }) },
            { label: "Edit subcontractor", disabled: !selected, action: () => selected && setOpen({ kind: "edit", entry: selected }) },
            { label: "Delete subcontractor", disabled: !selected, action: () => selected && setOpen({ kind: "delete", entry: selected }) },
          ]}
        />
      )}
      <Notices error={list.error} errorId="window-error" />
      <div className="aw-scroll">
        {rows.length > 0 && (
          <table className="grid" tabIndex={0} onKeyDown={onKeyDown} aria-label="Subcontractors" data-testid="subcontractor-list">
            <thead>
              <tr>
                <th>Name</th>
                <th>Trade</th>
                <th>Contact</th>
                <th>Phone</th>
                <th>E-mail</th>
                <th>CR no.</th>
                <th>VAT no.</th>
                <th className="num">Rating</th>
                <th>Notes</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((r) => (
                <tr
                  key={r.id}
                  aria-selected={r.id === selectedId}
                  data-subcontractor={r.name}
                  onClick={() => setSelectedId(r.id ?? null)}
                  onDoubleClick={() => props.canWrite && setOpen({ kind: "edit", entry: r })}
                >
                  <td>{r.name}</td>
                  <td>{r.trade}</td>
                  <td>{r.contact}</td>
                  <td>{r.phone}</td>
                  <td>{r.email}</td>
                  <td className="mono">{r.crNo}</td>
                  <td className="mono">{r.vatNo}</td>
                  <td className="num">{r.rating}</td>
                  <td className="wrap muted">{r.notes}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
        {list.rows && rows.length === 0 && <p className="aw-empty">No subcontractors yet.</p>}
      </div>
      {(open?.kind === "new" || open?.kind === "edit") && (
        <SubcontractorDialog
          entry={open.kind === "edit" ? open.entry : null}
          onSaved={(id) => {
            setOpen(null);
            setSelectedId(id);
            void list.reload();
          }}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "delete" && (
        <ConfirmDialog
          title="Delete subcontractor"
          text={`Delete ${open.entry.name} from the directory?`}
          action="Delete subcontractor"
          run={() => deleteSubcontractor({ id: open.entry.id ?? 0 })}
          onDone={() => {
            setOpen(null);
            setSelectedId(null);
            void list.reload();
          }}
          onClose={() => setOpen(null)}
        />
      )}
    </>
  );
}

const EMPTY: Subcontractor = { id: null, name: "", trade: "", contact: "", phone: "", email: "", crNo: "", vatNo: "", rating: 0, notes: "" };

function SubcontractorDialog(props: { entry: Subcontractor | null; onSaved: (id: number) => void; onClose: () => void }) {
  const [form, setForm] = useState<Subcontractor>(props.entry ?? EMPTY);
  const s = useSubmit({ leaves: true });
  const set =
    <K extends keyof Subcontractor>(key: K) =>
    (value: Subcontractor[K]) =>
      setForm((f) => ({ ...f, [key]: value }));
  const submit = () => void s.run(async () => props.onSaved(await saveSubcontractor({ subcontractor: form })));
  return (
    <FormDialog
      title={props.entry ? "Edit subcontractor" : "New subcontractor"}
      testId="subcontractor-dialog"
      width={560}
      action={props.entry ? "Save" : "Add subcontractor"}
      busy={s.busy}
      error={s.error}
      onSubmit={submit}
      onClose={props.onClose}
    >
      <div className="form-grid">
        <div className="span-2">
          <Field label="Name" value={form.name} onChange={set("name")} autoFocus />
        </div>
        <Field label="Trade" value={form.trade} onChange={set("trade")} />
        <Field label="Contact" value={form.contact} onChange={set("contact")} />
        <Field label="Phone" value={form.phone} onChange={set("phone")} />
        <Field label="E-mail" value={form.email} onChange={set("email")} />
        <Field label="CR no." value={form.crNo} onChange={set("crNo")} mono />
        <Field label="VAT no." value={form.vatNo} onChange={set("vatNo")} mono />
        <Labelled label="Rating">
          <select className="input" value={form.rating} onChange={(e) => set("rating")(Number(e.target.value))}>
            {RATINGS.map((r) => (
              <option key={r} value={r}>
                {r}
              </option>
            ))}
          </select>
        </Labelled>
        <Labelled label="Notes" className="span-2">
          <textarea className="input" value={form.notes} onChange={(e) => set("notes")(e.target.value)} rows={2} />
        </Labelled>
      </div>
    </FormDialog>
  );
}
