// The rate library's dialogs: one entry added or edited, a price-list
// workbook imported, priced items of the open project copied in.
import { useEffect, useState } from "react";
import { addItemsToLibrary, importRateLibrary, loadBoq, saveLibraryRate, type ItemRow, type LibraryRate } from "../../generated/bindings";
import { errorMessage } from "../../lib/errors";
import { useSubmit } from "../../lib/useSubmit";
import { Dialog } from "../../lib/ui/Dialog";
import { DateField, DecimalField, Field } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { Notice } from "../../lib/ui/Notice";
import { WORKBOOK_FILES } from "../../lib/fileDialogs";
import type { OpenProject } from "../../lib/shellApi";
import { rateText } from "../../lib/decimalText";
import { useFileStep } from "../../lib/fileSteps";
import { pricedItems, toggled } from "./pricingModel";

const EMPTY: LibraryRate = { id: null, code: "", description: "", unit: "", rate: "", currency: "", source: "", date: null, tags: "" };

export function LibraryRateDialog(props: { rate: LibraryRate | null; onSaved: (id: number) => void; onClose: () => void }) {
  const [form, setForm] = useState<LibraryRate>(props.rate ?? EMPTY);
  const s = useSubmit({ leaves: true });
  const set = (key: keyof LibraryRate) => (v: string) => setForm((f) => ({ ...f, [key]: v }));
  return (
    <FormDialog
      title={props.rate ? "Edit library rate" : "New library rate"}
      testId="library-rate-dialog"
      action="Save"
      busy={s.busy}
      error={s.error}
      onClose={props.onClose}
      onSubmit={() => void s.run(async () => props.onSaved(await saveLibraryRate({ rate: { ...form, date: form.date || null } })))}
    >
      <div className="form-grid">
        <Field label="Code" value={form.code} onChange={set("code")} mono />
        <Field label="Unit" value={form.unit} onChange={set("unit")} />
        <div className="span-2">
          <Field label="Description" value={form.description} onChange={set("description")} />
        </div>
        <DecimalField label="Rate" value={form.rate} onChange={set("rate")} mono />
        <Field label="Currency" value={form.currency} onChange={set("currency")} />
        <Field label="Source" value={form.source} onChange={set("source")} />
        <DateField label="Date" value={form.date ?? ""} onChange={set("date")} />
        <div className="span-2">
          <Field label="Tags" value={form.tags} onChange={set("tags")} />
        </div>
      </div>
    </FormDialog>
  );
}

export function ImportLibraryDialog(props: { onImported: (count: number) => void; onClose: () => void }) {
  const { path, error, busy, choose } = useFileStep({
    prompt: { title: "Import rates from a workbook", filters: [WORKBOOK_FILES], confirm: "Import" },
    read: async (p) => props.onImported(await importRateLibrary({ path: p })),
    cancelCloses: () => !path,
    onClose: props.onClose,
  });
  // Nothing shows behind the path prompt until a file is chosen.
  if (path === null && !error) return null;
  return (
    <Dialog
      title="Import rates from a workbook"
      onClose={props.onClose}
      testId="library-import-dialog"
      footer={
        <>
          <button type="button" className="btn" disabled={busy} onClick={() => void choose()}>
            Choose another file
          </button>
          <button type="button" className="btn btn-primary" onClick={props.onClose}>
            Close
          </button>
        </>
      }
    >
      <Notice tone="error" testId="dialog-error">
        {error}
      </Notice>
      {path && <p className="mono muted">{path}</p>}
      {busy && <p className="muted">Importing…</p>}
    </Dialog>
  );
}

export function AddItemsDialog(props: { project: OpenProject; onAdded: (count: number) => void; onClose: () => void }) {
  const [items, setItems] = useState<ItemRow[] | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [chosen, setChosen] = useState<Set<number>>(new Set());
  const s = useSubmit({ leaves: true });

  useEffect(() => {
    loadBoq({ projectId: props.project.id })
      .then((v) => setItems(pricedItems(v.items)))
      .catch((e: unknown) => setLoadError(errorMessage(e)));
  }, [props.project.id]);

  const toggle = (id: number) => setChosen((c) => toggled(c, id));
  const all = items !== null && items.length > 0 && chosen.size === items.length;

  return (
    <FormDialog
      title="Add BoQ items to the library"
      testId="library-items-dialog"
      width={720}
      action="Add to library"
      busy={s.busy}
      disabled={chosen.size === 0}
      error={s.error ?? loadError}
      onClose={props.onClose}
      onSubmit={() =>
        void s.run(async () => {
          const ids = (items ?? []).filter((i) => chosen.has(i.id)).map((i) => i.id);
          props.onAdded(await addItemsToLibrary({ projectId: props.project.id, itemIds: ids }));
        })
      }
    >
      {items && items.length === 0 && <p className="aw-empty">The project has no priced items.</p>}
      {items && items.length > 0 && (
        <div className="pricing-pick">
          <table className="grid" aria-label="Priced items">
            <thead>
              <tr>
                <th>
                  <input type="checkbox" aria-label="All items" checked={all} onChange={() => setChosen(all ? new Set() : new Set(items.map((i) => i.id)))} />
                </th>
                <th>Ref</th>
                <th>Description</th>
                <th>Unit</th>
                <th className="num">Rate</th>
              </tr>
            </thead>
            <tbody>
              {items.map((i) => (
                <tr key={i.id} data-item={i.ref} onClick={() => toggle(i.id)}>
                  <td>
                    <input
                      type="checkbox"
                      aria-label={`Item ${i.ref}`}
                      checked={chosen.has(i.id)}
                      onChange={() => toggle(i.id)}
                      onClick={(e) => e.stopPropagation()}
                    />
                  </td>
                  <td className="mono">{i.ref}</td>
                  <td className="wrap">{i.description}</td>
                  <td>{i.unit}</td>
                  <td className="num mono">{rateText(i.rate)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </FormDialog>
  );
}
