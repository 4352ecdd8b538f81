// Quotation comparison: the open project's quotation packages, and for the
// chosen one its suppliers side by side over the lines to be priced, with
// each line's lowest rate, the totals (quoted, plugged, normalised) and the
// lowest supplier. Rates are typed in the grid and saved in one batch; one
// supplier's rates can be adopted into the BoQ with a markup.
import { useCallback, useEffect, useRef, useState, type KeyboardEvent } from "react";
import {
  deleteQuoteLine,
  deleteQuotePackage,
  deleteQuoteSupplier,
  getQuotePackage,
  listItemChoices,
  listQuotePackages,
  saveQuotePackage,
  setQuotePrices,
  type ItemChoice,
  type PackageRow,
  type PackageView,
  type QuoteLine,
  type SupplierInput,
} from "../../generated/bindings";
import { linkedRefOf } from "../../lib/itemChoices";
import { listKeyHandler } from "../../lib/listKeys";
import { labelOf, PACKAGE_STATUS_LABELS } from "../../lib/labels";
import { changeValue } from "../../lib/projectVersion";
import { WindowNotices, Notices } from "../../lib/ui/Notices";
import { useProjectVersion } from "../../lib/useProjectVersion";
import { latestOf } from "../../lib/useTypedForm";
import { useSubmit } from "../../lib/useSubmit";
import { useShell, type OpenProject, type WindowProps } from "../../lib/shellApi";
import { WindowFrame } from "../../lib/ui/WindowFrame";
import { formatNumber, money, rateText } from "../../lib/decimalText";
import { ConfirmChange } from "../../lib/ui/ConfirmDialog";
import { AddItemsDialog, AdoptDialog, LineDialog, PackageDialog, SupplierDialog } from "./QuoteDialogs";
import { adoptedText, cellKey, changedPrices } from "./quoteForms";
import "./quotations.css";
import { Toolbar } from "../../lib/ui/Toolbar";

export function QuotationsWindow(_props: WindowProps) {
  return (
    <WindowFrame testId="quotations-window" work="to compare its quotations">
      {(project) => <Quotations key={project.id} project={project} />}
    </WindowFrame>
  );
}

interface Loaded {
  rows: PackageRow[];
  view: PackageView | null;
  // The lines' items by the window's own right, a deleted one among them marked.
  items: ItemChoice[] | null;
}

type Open =
  | { kind: "package"; row: PackageRow | null }
  | { kind: "deletePackage"; row: PackageRow }
  | { kind: "supplier"; supplier: SupplierInput | null }
  | { kind: "deleteSupplier"; supplier: SupplierInput }
  | { kind: "line"; line: QuoteLine | null }
  | { kind: "deleteLine"; line: QuoteLine }
  | { kind: "items" }
  | { kind: "adopt" }
  | null;

function Quotations(props: { project: OpenProject }) {
  const shell = useShell();
  const canWrite = shell.canWrite("quotations");
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const selectedRef = useRef(selectedId);
  selectedRef.current = selectedId;
  const load = useCallback(async (projectId: number): Promise<Loaded> => {
    const rows = await listQuotePackages({ projectId });
    const id = selectedRef.current;
    const [view, items] =
      id !== null && rows.some((r) => r.id === id)
        ? await Promise.all([getQuotePackage({ id }), listItemChoices({ projectId, window: "quotations" })])
        : [null, null];
    return { rows, view, items };
  }, []);
  const data = useProjectVersion(props.project.id, load);
  const [open, setOpen] = useState<Open>(null);
  const [done, setDone] = useState<string | null>(null);
  const [lineId, setLineId] = useState<number | null>(null);
  const [typed, setTyped] = useState<Map<string, string>>(new Map());
  const saving = useSubmit();

  const first = useRef(true);
  const reload = data.reload;
  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    reload().catch(() => undefined);
  }, [selectedId, reload]);

  const rows = data.data?.rows ?? [];
  const view = data.data?.view ?? null;
  // Typed cells are dropped whenever the package is read again.
  useEffect(() => setTyped(new Map()), [view]);
  const index = rows.findIndex((r) => r.id === selectedId);
  const selectedRow = index >= 0 ? rows[index] : null;
  const edits = view ? changedPrices(view, typed) : [];
  const line = view?.lines.find((l) => l.id === lineId) ?? null;

  const onListKey = listKeyHandler(rows, index, (r) => setSelectedId(r.id));

  const savePrices = () =>
    void saving.run(async () => {
      if (!view?.package.id) return;
      const packageId = view.package.id;
      setDone(null);
      changeValue(await data.change((version) => setQuotePrices({ packageId, version, edits })));
    });

  const recommend = (value: string) =>
    void saving.run(async () => {
      if (!view) return;
      const input = { ...view.package, recommended: value === "" ? null : Number(value) };
      changeValue(await data.change((version) => saveQuotePackage({ projectId: props.project.id, version, input })));
    });

  const closeAnd = (then?: () => void) => () => {
    setOpen(null);
    then?.();
  };
  const packageId = view?.package.id ?? null;

  return (
    <>
      <Toolbar
        label="Package actions"
        items={
          canWrite
            ? [
                { label: "New package", tone: "primary", action: () => setOpen({ kind: "package", row: null }) },
                { label: "Edit package", disabled: !selectedRow, action: () => selectedRow && setOpen({ kind: "package", row: selectedRow }) },
                { label: "Delete package", disabled: !selectedRow, action: () => selectedRow && setOpen({ kind: "deletePackage", row: selectedRow }) },
              ]
            : []
        }
        project={{ code: props.project.code, version: data.version, onRefresh: () => void data.reload().catch(() => undefined) }}
      />
      <WindowNotices notice={data.notice} error={saving.error ?? data.error} dialogOpen={open !== null} />
      <Notices info={done} infoId="adopt-done" />
      <div className="aw-scroll quote-body">
        {data.data && rows.length === 0 && <p className="aw-empty">This project has no quotation packages.</p>}
        {rows.length > 0 && (
          <table className="grid quote-packages" tabIndex={0} onKeyDown={onListKey} aria-label="Packages" data-testid="package-list">
            <thead>
              <tr>
                <th>Name</th>
                <th>Status</th>
                <th className="num">Suppliers</th>
                <th className="num">Lines</th>
                <th>Lowest</th>
                <th className="num">Lowest total</th>
                <th>Recommended</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((r) => (
                <tr
                  key={r.id}
                  aria-selected={r.id === selectedId}
                  data-package={r.name}
                  onClick={() => setSelectedId(r.id)}
                  onDoubleClick={() => canWrite && setOpen({ kind: "package", row: r })}
                >
                  <td>{r.name}</td>
                  <td>{labelOf(PACKAGE_STATUS_LABELS, r.status)}</td>
                  <td className="num">{r.suppliers}</td>
                  <td className="num">{r.lines}</td>
                  <td>{r.lowest ?? ""}</td>
                  <td className="num mono" data-testid="row-lowest-total">
                    {money(r.lowestTotal)}
                  </td>
                  <td>{r.recommended ?? ""}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
        {view && packageId !== null && (
          <section className="quote-package" aria-label="Package">
            <Toolbar
              label="Comparison actions"
              start={<h3 className="quote-heading">{view.package.name}</h3>}
              items={
                canWrite
                  ? [
                      { label: "Add supplier", action: () => setOpen({ kind: "supplier", supplier: null }) },
                      { label: "Add BoQ items…", action: () => setOpen({ kind: "items" }) },
                      { label: "Add line", action: () => setOpen({ kind: "line", line: null }) },
                      { label: "Delete line", disabled: !line, action: () => line && setOpen({ kind: "deleteLine", line }) },
                      { label: "Adopt rates…", disabled: view.suppliers.length === 0, action: () => setOpen({ kind: "adopt" }) },
                    ]
                  : []
              }
              end={
                <>
                  <label className="quote-recommend">
                    Recommended{" "}
                    <select
                      className="input"
                      aria-label="Recommended supplier"
                      value={view.package.recommended ?? ""}
                      disabled={!canWrite || saving.busy}
                      onChange={(e) => recommend(e.target.value)}
                    >
                      <option value="">None</option>
                      {view.suppliers.map((s) => (
                        <option key={s.input.id} value={String(s.input.id)}>
                          {s.input.name}
                        </option>
                      ))}
                    </select>
                  </label>
                  {canWrite && (
                    <button type="button" className="btn btn-primary" disabled={edits.length === 0 || saving.busy} onClick={savePrices}>
                      Save prices{edits.length > 0 ? ` (${edits.length})` : ""}
                    </button>
                  )}
                </>
              }
            />
            <PriceGrid
              view={view}
              items={data.data?.items ?? null}
              typed={typed}
              setTyped={setTyped}
              canWrite={canWrite}
              lineId={lineId}
              setLineId={setLineId}
              onSave={savePrices}
              onEditSupplier={(s) => setOpen({ kind: "supplier", supplier: s })}
              onDeleteSupplier={(s) => setOpen({ kind: "deleteSupplier", supplier: s })}
              onEditLine={(l) => setOpen({ kind: "line", line: l })}
            />
          </section>
        )}
      </div>

      {open?.kind === "package" && (
        <PackageDialog
          projectId={props.project.id}
          packageId={open.row?.id ?? null}
          version={data.version}
          change={data.change}
          notice={data.notice}
          onSaved={(id) => {
            setOpen(null);
            setSelectedId(id);
          }}
          onClose={closeAnd()}
        />
      )}
      {open?.kind === "deletePackage" && (
        <ConfirmChange
          title="Delete package"
          text={`Delete the package ${open.row.name}?`}
          action="Delete package"
          change={data.change}
          run={(version) => deleteQuotePackage({ id: open.row.id, version })}
          onDone={closeAnd(() => setSelectedId(null))}
          onClose={closeAnd()}
        />
      )}
      {open?.kind === "supplier" && packageId !== null && (
        <SupplierDialog
          packageId={packageId}
          supplier={latestOf(
            view?.suppliers.map((v) => v.input),
            open.supplier,
          )}
          change={data.change}
          notice={data.notice}
          onSaved={closeAnd()}
          onClose={closeAnd()}
        />
      )}
      {open?.kind === "deleteSupplier" && (
        <ConfirmChange
          title="Delete supplier"
          text={`Delete the supplier ${open.supplier.name} and its prices from the comparison?`}
          action="Delete supplier"
          change={data.change}
          run={(version) => deleteQuoteSupplier({ id: open.supplier.id ?? 0, version })}
          onDone={closeAnd()}
          onClose={closeAnd()}
        />
      )}
      {open?.kind === "line" && packageId !== null && (
        <LineDialog
          packageId={packageId}
          line={latestOf(view?.lines, open.line)}
          change={data.change}
          notice={data.notice}
          onSaved={closeAnd()}
          onClose={closeAnd()}
        />
      )}
      {open?.kind === "deleteLine" && (
        <ConfirmChange
          title="Delete line"
          text={`Delete the line ${open.line.description}?`}
          action="Delete line"
          change={data.change}
          run={(version) => deleteQuoteLine({ id: open.line.id ?? 0, version })}
          onDone={closeAnd(() => setLineId(null))}
          onClose={closeAnd()}
        />
      )}
      {open?.kind === "items" && packageId !== null && (
        <AddItemsDialog projectId={props.project.id} packageId={packageId} change={data.change} notice={data.notice} onAdded={closeAnd()} onClose={closeAnd()} />
      )}
      {open?.kind === "adopt" && view && packageId !== null && (
        <AdoptDialog
          packageId={packageId}
          suppliers={view.suppliers}
          defaultSupplier={view.package.recommended ?? view.suppliers.find((s) => s.lowest)?.input.id ?? null}
          change={data.change}
          notice={data.notice}
          onAdopted={(adoption) => {
            setOpen(null);
            setDone(adoptedText(adoption));
          }}
          onClose={closeAnd()}
        />
      )}
    </>
  );
}

function PriceGrid(props: {
  view: PackageView;
  items: ItemChoice[] | null;
  typed: Map<string, string>;
  setTyped: (m: Map<string, string>) => void;
  canWrite: boolean;
  lineId: number | null;
  setLineId: (id: number | null) => void;
  onSave: () => void;
  onEditSupplier: (s: SupplierInput) => void;
  onDeleteSupplier: (s: SupplierInput) => void;
  onEditLine: (l: QuoteLine) => void;
}) {
  const { view } = props;
  if (view.lines.length === 0 && view.suppliers.length === 0) return <p className="aw-empty">Add suppliers and lines to compare their quotes.</p>;
  const cellText = (l: QuoteLine, i: number) => {
    const key = cellKey(l.id ?? 0, view.suppliers[i].input.id ?? 0);
    return props.typed.get(key) ?? l.rates[i] ?? "";
  };
  const type = (key: string, text: string) => {
    const next = new Map(props.typed);
    next.set(key, text);
    props.setTyped(next);
  };
  const onCellKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Enter") {
      e.preventDefault();
      props.onSave();
    } else if (e.key === "Escape") {
      props.setTyped(new Map());
    }
  };
  const totalsRow = (label: string, pick: (i: number) => string, testId: string) => (
    <tr className="quote-total" data-testid={testId}>
      <td colSpan={5}>{label}</td>
      {view.suppliers.map((s, i) => (
        <td key={s.input.id} className={s.lowest ? "num mono quote-lowest" : "num mono"}>
          {pick(i)}
        </td>
      ))}
    </tr>
  );
  return (
    <table className="grid quote-grid" aria-label="Comparison" data-testid="quote-grid">
      <thead>
        <tr>
          <th>Item</th>
          <th>Description</th>
          <th>Unit</th>
          <th className="num">Quantity</th>
          <th className="num">BoQ rate</th>
          {view.suppliers.map((s) => (
            <th key={s.input.id} className="num quote-supplier" data-supplier={s.input.name} title={s.input.notes}>
              <div>{s.input.name}</div>
              <div className="muted">{s.input.discountPct === "0" ? "" : `less ${s.input.discountPct} %`}</div>
              {s.input.notes !== "" && <div className="muted quote-notes">{s.input.notes}</div>}
              {props.canWrite && (
                <div className="quote-supplier-actions">
                  <button type="button" className="btn btn-quiet" onClick={() => props.onEditSupplier(s.input)} aria-label={`Edit ${s.input.name}`}>
                    Edit
                  </button>
                  <button type="button" className="btn btn-quiet" onClick={() => props.onDeleteSupplier(s.input)} aria-label={`Delete ${s.input.name}`}>
                    Delete
                  </button>
                </div>
              )}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {view.lines.map((l) => (
          <tr
            key={l.id}
            aria-selected={l.id === props.lineId}
            data-line={l.description}
            onClick={() => props.setLineId(l.id)}
            onDoubleClick={() => props.canWrite && props.onEditLine(l)}
          >
            <td className="mono">{linkedRefOf(props.items, l.itemId, l.itemRef)}</td>
            <td className="wrap">{l.description}</td>
            <td>{l.unit}</td>
            <td className="num mono">{formatNumber(l.qty)}</td>
            <td className="num mono">{rateText(l.boqRate)}</td>
            {view.suppliers.map((s, i) => (
              <td key={s.input.id} className={l.lowest === i ? "num quote-lowest" : "num"} data-lowest={l.lowest === i ? "true" : undefined}>
                {props.canWrite ? (
                  <input
                    className="input input-mono quote-rate"
                    aria-label={`${s.input.name} rate for ${l.description}`}
                    inputMode="decimal"
                    placeholder="—"
                    value={cellText(l, i)}
                    onChange={(e) => type(cellKey(l.id ?? 0, s.input.id ?? 0), e.target.value)}
                    onKeyDown={onCellKey}
                  />
                ) : (
                  <span className="mono">{rateText(l.rates[i])}</span>
                )}
              </td>
            ))}
          </tr>
        ))}
        {totalsRow("Quoted", (i) => money(view.suppliers[i].quoted), "total-quoted")}
        {totalsRow("Plugged (lines)", (i) => `${money(view.suppliers[i].plugged)} (${view.suppliers[i].plugs})`, "total-plugged")}
        {totalsRow("Normalised", (i) => money(view.suppliers[i].normalised), "total-normalised")}
      </tbody>
    </table>
  );
}
