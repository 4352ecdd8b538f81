// The dialogs of the quotation window: a package, a supplier, a line, BoQ
// items to add as lines, and adopting one supplier's rates into the BoQ. Each
// runs its change under the project's version lock.
import { useEffect, useState } from "react";
import {
  adoptQuotes,
  addQuoteItems,
  getQuotePackage,
  loadBoq,
  saveQuoteLine,
  saveQuotePackage,
  saveQuoteSupplier,
  type ItemRow,
  type PackageInput,
  type QuoteLine,
  type SupplierInput,
  type SupplierView,
  PACKAGE_STATUS_VALUES,
  type PackageStatus,
  type QuoteAdoption,
} from "../../generated/bindings";
import { errorMessage } from "../../lib/errors";
import { changeValue, type ChangeOutcome } from "../../lib/projectVersion";
import { DecimalField, Field, Labelled, SelectField } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { useSubmit } from "../../lib/useSubmit";
import { useTypedForm } from "../../lib/useTypedForm";
import { PACKAGE_STATUS_LABELS } from "../../lib/labels";

export type Change = <R>(run: (version: number) => Promise<R>) => Promise<ChangeOutcome<R>>;

interface Common {
  change: Change;
  notice: string | null;
  onClose: () => void;
}

// An existing package is read afresh, so its notes and recommendation are
// resent as stored; it is read again whenever the project moves on (after a
// newer copy met its save, say), the fields typed over keeping what was typed.
export function PackageDialog(props: Common & { projectId: number; packageId: number | null; version: number | null; onSaved: (id: number) => void }) {
  const [init, setInit] = useState<PackageInput | null>(null);
  const t = useTypedForm({ name: init?.name ?? "", notes: init?.notes ?? "", status: (init?.status ?? "open") as PackageStatus });
  const { name, notes, status } = t.form;
  const [setName, setNotes, setStatus] = [t.set("name"), t.set("notes"), t.set("status")];
  const [loadError, setLoadError] = useState<string | null>(null);
  const s = useSubmit({ leaves: true });
  useEffect(() => {
    if (props.packageId === null) return;
    let live = true;
    getQuotePackage({ id: props.packageId }).then(
      (v) => live && setInit(v.package),
      (e) => live && setLoadError(errorMessage(e)),
    );
    return () => {
      live = false;
    };
  }, [props.packageId, props.version]);
  const editing = props.packageId !== null;
  const submit = () =>
    void s.run(async () => {
      // The recommendation is resent: a save without it clears it.
      const input: PackageInput = { id: props.packageId, name, notes, status, recommended: init?.recommended ?? null };
      props.onSaved(changeValue(await props.change((version) => saveQuotePackage({ projectId: props.projectId, version, input }))));
    });
  return (
    <FormDialog
      keepsTyped
      title={editing ? "Edit package" : "New package"}
      testId="package-dialog"
      action={editing ? "Save" : "Add package"}
      disabled={editing && init === null}
      busy={s.busy}
      notice={props.notice}
      error={s.error ?? loadError}
      onSubmit={submit}
      onClose={props.onClose}
    >
      <div className="form-grid">
        <Field label="Name" value={name} onChange={setName} autoFocus />
        <SelectField label="Status" value={status} values={PACKAGE_STATUS_VALUES} labels={PACKAGE_STATUS_LABELS} onChange={setStatus} />
        <Labelled label="Notes" className="span-2">
          <textarea className="input" rows={2} value={notes} onChange={(e) => setNotes(e.target.value)} />
        </Labelled>
      </div>
    </FormDialog>
  );
}

// The supplier and line dialogs take their record as the window last read it,
// so the fields not typed over follow it after a newer copy met a save.
export function SupplierDialog(props: Common & { packageId: number; supplier: SupplierInput | null; onSaved: () => void }) {
  const init = props.supplier;
  const t = useTypedForm({ name: init?.name ?? "", discountPct: init?.discountPct ?? "0", notes: init?.notes ?? "" });
  const { name, discountPct, notes } = t.form;
  const [setName, setDiscount, setNotes] = [t.set("name"), t.set("discountPct"), t.set("notes")];
  const s = useSubmit({ leaves: true });
  const submit = () =>
    void s.run(async () => {
      const supplier: SupplierInput = { id: init?.id ?? null, name, subcontractorId: init?.subcontractorId ?? null, discountPct, notes };
      changeValue(await props.change((version) => saveQuoteSupplier({ packageId: props.packageId, version, supplier })));
      props.onSaved();
    });
  return (
    <FormDialog
      keepsTyped
      title={init ? "Edit supplier" : "Add supplier"}
      testId="supplier-dialog"
      action={init ? "Save" : "Add supplier"}
      busy={s.busy}
      notice={props.notice}
      error={s.error}
      onSubmit={submit}
      onClose={props.onClose}
    >
      <div className="form-grid">
        <Field label="Name" value={name} onChange={setName} autoFocus />
        <DecimalField label="Discount" unit="%" value={discountPct} onChange={setDiscount} mono />
        <Labelled label="Notes" className="span-2">
          <textarea className="input" rows={2} value={notes} onChange={(e) => setNotes(e.target.value)} />
        </Labelled>
      </div>
    </FormDialog>
  );
}

export function LineDialog(props: Common & { packageId: number; line: QuoteLine | null; onSaved: () => void }) {
  const init = props.line;
  const t = useTypedForm({ description: init?.description ?? "", unit: init?.unit ?? "", qty: init?.qty ?? "" });
  const { description, unit, qty } = t.form;
  const [setDescription, setUnit, setQty] = [t.set("description"), t.set("unit"), t.set("qty")];
  const s = useSubmit({ leaves: true });
  const submit = () =>
    void s.run(async () => {
      const line: QuoteLine = { id: init?.id ?? null, itemId: null, itemRef: null, description, unit, qty, rates: [], lowest: null, boqRate: null };
      changeValue(await props.change((version) => saveQuoteLine({ packageId: props.packageId, version, line })));
      props.onSaved();
    });
  return (
    <FormDialog
      keepsTyped
      title={init ? "Edit line" : "Add line"}
      testId="line-dialog"
      action={init ? "Save" : "Add line"}
      busy={s.busy}
      notice={props.notice}
      error={s.error}
      onSubmit={submit}
      onClose={props.onClose}
    >
      <div className="form-grid">
        <div className="span-2">
          <Field label="Description" value={description} onChange={setDescription} autoFocus />
        </div>
        <Field label="Unit" value={unit} onChange={setUnit} />
        <DecimalField label="Quantity" value={qty} onChange={setQty} mono />
      </div>
    </FormDialog>
  );
}

// The project's priced-or-not measured items (summaries cannot be lines).
export function AddItemsDialog(props: Common & { projectId: number; packageId: number; onAdded: () => void }) {
  const [items, setItems] = useState<ItemRow[] | null>(null);
  const [chosen, setChosen] = useState<Set<number>>(new Set());
  const [loadError, setLoadError] = useState<string | null>(null);
  const s = useSubmit({ leaves: true });
  useEffect(() => {
    loadBoq({ projectId: props.projectId })
      .then((v) => setItems(v.items.filter((i) => !i.isSummary)))
      .catch((e) => setLoadError(errorMessage(e)));
  }, [props.projectId]);
  const toggle = (id: number) =>
    setChosen((c) => {
      const next = new Set(c);
      if (!next.delete(id)) next.add(id);
      return next;
    });
  const submit = () =>
    void s.run(async () => {
      const itemIds = (items ?? []).filter((i) => chosen.has(i.id)).map((i) => i.id);
      changeValue(await props.change((version) => addQuoteItems({ packageId: props.packageId, version, itemIds })));
      props.onAdded();
    });
  return (
    <FormDialog
      title="Add BoQ items"
      testId="add-items-dialog"
      width={640}
      action="Add items"
      disabled={chosen.size === 0}
      busy={s.busy}
      notice={props.notice}
      error={s.error ?? loadError}
      onSubmit={submit}
      onClose={props.onClose}
    >
      <div className="quote-items">
        {items && items.length === 0 && <p className="aw-empty">This project has no BoQ items.</p>}
        {items && items.length > 0 && (
          <table className="grid" aria-label="BoQ items">
            <tbody>
              {items.map((i, n) => (
                <tr key={i.id} data-item={i.ref}>
                  <td>
                    <input type="checkbox" aria-label={`Add ${i.ref}`} checked={chosen.has(i.id)} onChange={() => toggle(i.id)} autoFocus={n === 0} />
                  </td>
                  <td className="mono">{i.ref}</td>
                  <td className="wrap">{i.description}</td>
                  <td>{i.unit}</td>
                  <td className="num mono">{i.qty}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </div>
    </FormDialog>
  );
}

export function AdoptDialog(
  props: Common & {
    packageId: number;
    suppliers: SupplierView[];
    defaultSupplier: number | null;
    onAdopted: (adoption: QuoteAdoption) => void;
  },
) {
  const ids = props.suppliers.map((s) => String(s.input.id));
  const [supplier, setSupplier] = useState(String(props.defaultSupplier ?? ids[0] ?? ""));
  const [markup, setMarkup] = useState("0");
  const labels = Object.fromEntries(props.suppliers.map((s) => [String(s.input.id), s.input.name])) as Record<string, string>;
  const s = useSubmit({ leaves: true });
  // A write that moves an application sent out is asked about on the way; a
  // cancel leaves the dialog open.
  const submit = () =>
    void s.run(async () => {
      const supplierId = Number(supplier);
      const adoption = changeValue(await props.change((version) => adoptQuotes({ packageId: props.packageId, version, supplierId, markupPct: markup })));
      props.onAdopted(adoption);
    });
  return (
    <>
      <FormDialog
        title="Adopt rates"
        testId="adopt-dialog"
        action="Adopt rates"
        disabled={supplier === ""}
        busy={s.busy}
        notice={props.notice}
        error={s.error}
        onSubmit={submit}
        onClose={props.onClose}
      >
        <div className="form-grid">
          <SelectField label="Supplier" value={supplier} values={ids} labels={labels} onChange={setSupplier} />
          <DecimalField label="Markup" unit="%" value={markup} onChange={setMarkup} mono autoFocus />
        </div>
        <p className="muted">The supplier&apos;s quoted rates, raised by the markup, become the rates of the BoQ items the lines were taken from.</p>
      </FormDialog>
    </>
  );
}
