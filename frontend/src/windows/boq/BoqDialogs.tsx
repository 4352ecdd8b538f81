// The BoQ window's own small dialogs: find and replace, deleting items, and
// the choice after a version conflict.
import { useState } from "react";
import { Dialog } from "../../lib/ui/Dialog";
import { Field } from "../../lib/ui/Field";
import { REPLACE_FIELD_LABELS, REPLACE_FIELDS } from "../../lib/labels";

export interface ReplaceRequest {
  find: string;
  replace: string;
  fields: string[];
  matchCase: boolean;
  wholeCell: boolean;
  onlySelected: boolean;
}

// One cell's text with the words replaced, as "Replace all" would leave it;
// null when the cell does not hold them.
export function replacedText(text: string, r: Pick<ReplaceRequest, "find" | "replace" | "matchCase" | "wholeCell">): string | null {
  if (!r.find) return null;
  if (r.wholeCell) {
    const same = r.matchCase ? text === r.find : text.toLocaleLowerCase() === r.find.toLocaleLowerCase();
    return same ? r.replace : null;
  }
  const pattern = new RegExp(r.find.replace(/[.*+?^${}()|[\]\\]/g, "\\$&"), r.matchCase ? "g" : "gi");
  return pattern.test(text) ? text.replace(pattern, () => r.replace) : null;
}

// The label of the choice that keeps "Replace all" to the selection.
export function onlySelectedLabel(count: number): string {
  return count === 1 ? "Only the selected item" : `Only the ${count} selected items`;
}

export function FindReplaceDialog(props: {
  selectedCount: number;
  onRun(r: ReplaceRequest): void;
  // The next cell holding the words, made the active one; false when there is none.
  onNext(r: ReplaceRequest): boolean;
  // Replaces the words in the active cell when it holds them, then finds the next.
  onReplace(r: ReplaceRequest): void;
  onClose(): void;
}) {
  const [find, setFind] = useState("");
  const [replace, setReplace] = useState("");
  const [fields, setFields] = useState<string[]>(["description"]);
  const [matchCase, setMatchCase] = useState(false);
  const [wholeCell, setWholeCell] = useState(false);
  const [onlySelected, setOnlySelected] = useState(false);
  const [missing, setMissing] = useState(false);
  const ready = find !== "" && fields.length > 0;
  const request = (): ReplaceRequest => ({
    find,
    replace,
    fields: REPLACE_FIELDS.filter((f) => fields.includes(f)),
    matchCase,
    wholeCell,
    onlySelected: onlySelected && props.selectedCount > 0,
  });
  const run = () => ready && props.onRun(request());
  return (
    <Dialog
      title="Find and replace"
      testId="find-replace-dialog"
      onClose={props.onClose}
      footer={
        <>
          {missing && <span className="muted">Not found.</span>}
          <button type="button" className="btn" onClick={props.onClose}>
            Cancel
          </button>
          <button type="button" className="btn" disabled={!ready} onClick={() => setMissing(!props.onNext(request()))}>
            Find next
          </button>
          <button type="button" className="btn" disabled={!ready} onClick={() => props.onReplace(request())}>
            Replace
          </button>
          <button type="button" className="btn btn-primary" disabled={!ready} onClick={run}>
            Replace all
          </button>
        </>
      }
    >
      <form
        onSubmit={(e) => {
          e.preventDefault();
          run();
        }}
      >
        <Field label="Find" value={find} onChange={setFind} />
        <Field label="Replace with" value={replace} onChange={setReplace} />
        <fieldset className="boq-checks">
          <legend>In the columns</legend>
          {REPLACE_FIELDS.map((f) => (
            <label key={f} className="check">
              <input type="checkbox" checked={fields.includes(f)} onChange={(e) => setFields(e.target.checked ? [...fields, f] : fields.filter((x) => x !== f))} />
              {REPLACE_FIELD_LABELS[f]}
            </label>
          ))}
        </fieldset>
        <label className="check">
          <input type="checkbox" checked={matchCase} onChange={(e) => setMatchCase(e.target.checked)} />
          Match case
        </label>
        <label className="check">
          <input type="checkbox" checked={wholeCell} onChange={(e) => setWholeCell(e.target.checked)} />
          Whole cell
        </label>
        <label className="check">
          <input type="checkbox" checked={onlySelected} disabled={props.selectedCount === 0} onChange={(e) => setOnlySelected(e.target.checked)} />
          {onlySelectedLabel(props.selectedCount)}
        </label>
        <button type="submit" hidden />
      </form>
    </Dialog>
  );
}

// A deletion the back end would refuse (an item an issued certificate
// values) says so at once, and why, with nothing to confirm.
export function ConfirmDelete(props: {
  count: number;
  withSubItems: boolean;
  refusal?: string | null;
  // The records that link to the items, as itemLinksText names them.
  links?: string | null;
  onConfirm(): void;
  onClose(): void;
}) {
  const what = props.count === 1 ? "the item" : `${props.count} items`;
  const under = !props.withSubItems ? "" : props.count === 1 ? " with its sub-items" : " with their sub-items";
  const back = props.count === 1 && !props.withSubItems ? "it" : "them";
  return (
    <Dialog
      title="Delete items"
      testId="delete-items-dialog"
      onClose={props.onClose}
      footer={
        props.refusal ? (
          <button type="button" className="btn btn-primary" onClick={props.onClose}>
            Close
          </button>
        ) : (
          <>
            <button type="button" className="btn" onClick={props.onClose}>
              Cancel
            </button>
            <button type="button" className="btn btn-primary btn-danger" onClick={props.onConfirm}>
              Delete
            </button>
          </>
        )
      }
    >
      {props.refusal ? (
        <p role="alert">{props.refusal}</p>
      ) : (
        <>
          <p>{`Delete ${what}${under}? Undo brings ${back} back.`}</p>
          {props.links && <p data-testid="item-links">{props.links}</p>}
        </>
      )}
    </Dialog>
  );
}

export function ConflictDialog(props: { onLoad(): void; onKeep(): void }) {
  return (
    <Dialog
      title="Newer copy saved"
      testId="conflict-dialog"
      onClose={props.onLoad}
      footer={
        <>
          <button type="button" className="btn" onClick={props.onLoad}>
            Load the newer copy
          </button>
          <button type="button" className="btn btn-primary" onClick={props.onKeep}>
            Keep my changes
          </button>
        </>
      }
    >
      <p>Someone saved a newer copy of this project.</p>
      <p className="muted">Load the newer copy to drop your change, or keep your change and apply it to the newer copy.</p>
    </Dialog>
  );
}

export interface ColumnChoice {
  key: string;
  label: string;
  width: number;
  visible: boolean;
}

// Which columns show, in what order, and the decimals of amounts and budgets.
export function ColumnsDialog(props: { columns: ColumnChoice[]; decimals: number; onApply(columns: ColumnChoice[], decimals: number): void; onClose(): void }) {
  const [cols, setCols] = useState(props.columns);
  const [decimals, setDecimals] = useState(String(props.decimals));
  const d = Number(decimals);
  const valid = /^\d$/.test(decimals) && d <= 6 && cols.some((c) => c.visible);
  const swap = (i: number, j: number) => {
    if (j < 0 || j >= cols.length) return;
    const n = [...cols];
    [n[i], n[j]] = [n[j], n[i]];
    setCols(n);
  };
  return (
    <Dialog
      title="Columns"
      testId="columns-dialog"
      onClose={props.onClose}
      footer={
        <>
          <button type="button" className="btn" onClick={props.onClose}>
            Cancel
          </button>
          <button type="button" className="btn btn-primary" disabled={!valid} onClick={() => props.onApply(cols, d)}>
            Apply
          </button>
        </>
      }
    >
      <ul className="boq-col-list">
        {cols.map((c, i) => (
          <li key={c.key}>
            <label className="check">
              <input type="checkbox" checked={c.visible} onChange={(e) => setCols(cols.map((x) => (x.key === c.key ? { ...x, visible: e.target.checked } : x)))} />
              {c.label}
            </label>
            <span className="aw-bar-spacer" />
            <button type="button" className="btn btn-quiet" aria-label={`Move ${c.label} up`} disabled={i === 0} onClick={() => swap(i, i - 1)}>
              ↑
            </button>
            <button type="button" className="btn btn-quiet" aria-label={`Move ${c.label} down`} disabled={i === cols.length - 1} onClick={() => swap(i, i + 1)}>
              ↓
            </button>
          </li>
        ))}
      </ul>
      <Field label="Decimals of amounts and budgets" value={decimals} onChange={setDecimals} inputMode="numeric" />
    </Dialog>
  );
}
