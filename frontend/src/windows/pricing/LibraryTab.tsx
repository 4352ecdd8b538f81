// The rate library: a search over descriptions, codes and tags, the matching
// entries by description, and (for writers) new, edit, delete, workbook
// import and copies of the open project's priced BoQ items.
import { useEffect, useState } from "react";
import { deleteLibraryRate, listRateLibrary, type LibraryRate } from "../../generated/bindings";
import { Field } from "../../lib/ui/Field";
import { listKeyHandler } from "../../lib/listKeys";
import type { OpenProject } from "../../lib/shellApi";
import { rateText } from "../../lib/decimalText";
import { useList } from "../../lib/useList";
import { ConfirmDialog } from "../../lib/ui/ConfirmDialog";
import { AddItemsDialog, ImportLibraryDialog, LibraryRateDialog } from "./LibraryDialogs";
import { Notices } from "../../lib/ui/Notices";
import { Toolbar } from "../../lib/ui/Toolbar";

type Open = { kind: "new" } | { kind: "edit"; rate: LibraryRate } | { kind: "delete"; rate: LibraryRate } | { kind: "import" } | { kind: "items" } | null;

export function LibraryTab(props: { project: OpenProject | null; canWrite: boolean }) {
  const [query, setQuery] = useState("");
  const list = useList(() => listRateLibrary({ query }));
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const [open, setOpen] = useState<Open>(null);
  const [done, setDone] = useState<string | null>(null);

  useEffect(() => {
    void list.reload();
  }, [query]);

  const rows = list.rows ?? [];
  const index = rows.findIndex((r) => r.id === selectedId);
  const selected = index >= 0 ? rows[index] : null;

  const onKeyDown = listKeyHandler(
    rows,
    index,
    (r) => setSelectedId(r.id),
    props.canWrite ? { enter: (rate) => setOpen({ kind: "edit", rate }), remove: (rate) => setOpen({ kind: "delete", rate }) } : {},
  );

  const closeWith = (message: string | null) => {
    setOpen(null);
    setDone(message);
    void list.reload();
  };

  return (
    <>
      <Toolbar
        label="Rate library actions"
        className="pricing-library-bar"
        start={
          <div className="pricing-search">
            <Field label="Search" value={query} onChange={setQuery} placeholder="Description, code or tags" autoFocus />
          </div>
        }
        items={
          props.canWrite
            ? [
                { label: "New rate", tone: "primary", action: () => setOpen({ kind: "new" }) },
                { label: "Edit rate", disabled: !selected, action: () => selected && setOpen({ kind: "edit", rate: selected }) },
                { label: "Delete rate", disabled: !selected, action: () => selected && setOpen({ kind: "delete", rate: selected }) },
                { label: "Import from workbook…", action: () => setOpen({ kind: "import" }) },
                { label: "Add BoQ items…", disabled: !props.project, action: () => setOpen({ kind: "items" }) },
              ]
            : []
        }
      />
      <Notices error={list.error} errorId="tab-error" info={done} infoId="library-done" />
      <div className="aw-scroll">
        {list.rows && rows.length > 0 && (
          <table className="grid" tabIndex={0} onKeyDown={onKeyDown} aria-label="Rate library" data-testid="library-list">
            <thead>
              <tr>
                <th>Code</th>
                <th>Description</th>
                <th>Unit</th>
                <th className="num">Rate</th>
                <th>Currency</th>
                <th>Source</th>
                <th>Date</th>
                <th>Tags</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((r) => (
                <tr
                  key={r.id}
                  aria-selected={r.id === selectedId}
                  data-rate={r.description}
                  onClick={() => setSelectedId(r.id)}
                  onDoubleClick={() => props.canWrite && setOpen({ kind: "edit", rate: r })}
                >
                  <td className="mono">{r.code}</td>
                  <td className="wrap">{r.description}</td>
                  <td>{r.unit}</td>
                  <td className="num mono">{rateText(r.rate)}</td>
                  <td>{r.currency}</td>
                  <td>{r.source}</td>
                  <td className="mono">{r.date ?? ""}</td>
                  <td className="muted">{r.tags}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
        {list.rows && rows.length === 0 && <p className="aw-empty">{query.trim() ? "No rate matches the search." : "The rate library is empty."}</p>}
      </div>

      {(open?.kind === "new" || open?.kind === "edit") && (
        <LibraryRateDialog
          rate={open.kind === "edit" ? open.rate : null}
          onSaved={(id) => {
            setSelectedId(id);
            closeWith(null);
          }}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "delete" && (
        <ConfirmDialog
          title="Delete rate"
          text={`Delete the library rate “${open.rate.description}”?`}
          action="Delete rate"
          run={() => deleteLibraryRate({ id: open.rate.id as number })}
          onDone={() => {
            setSelectedId(null);
            closeWith(null);
          }}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "import" && (
        <ImportLibraryDialog onImported={(n) => closeWith(`${n} ${n === 1 ? "rate" : "rates"} imported.`)} onClose={() => setOpen(null)} />
      )}
      {open?.kind === "items" && props.project && (
        <AddItemsDialog
          project={props.project}
          onAdded={(n) => closeWith(`${n} ${n === 1 ? "item" : "items"} added to the library.`)}
          onClose={() => setOpen(null)}
        />
      )}
    </>
  );
}
