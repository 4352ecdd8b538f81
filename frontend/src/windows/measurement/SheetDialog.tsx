// The sheet editor: number, item, IR, date, status and a keyboard-driven grid
// of dimension lines. The quantity shown is the one last saved; the back end
// computes it again from the lines at every save.
import { useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { SHEET_STATUS_VALUES, saveSheet, type DimLine, type Ir, type ItemChoice, type Sheet, type SheetStatus } from "../../generated/bindings";
import { changeValue, type ChangeOutcome } from "../../lib/projectVersion";
import { DateField, Field, Labelled, SelectField } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { useSubmit } from "../../lib/useSubmit";
import { useTypedForm } from "../../lib/useTypedForm";
import { localToday } from "../../lib/dates";
import { ItemSelect } from "../../lib/ui/ItemSelect";
import { formatNumber } from "../../lib/decimalText";
import { DIM_FIELDS, emptyLine, linesLost, moveLine, type DimField } from "./dimLines";
import { SHEET_STATUS_LABELS } from "../../lib/labels";

// A request deleted since the sheet was read: the link stays as stored, named so.
export const GONE_IR = "An inspection request no longer listed";

const HEADINGS: Record<DimField, string> = { desc: "Description", n: "N", l: "L", w: "W", h: "H", factor: "Factor" };

export function SheetDialog(props: {
  projectId: number;
  sheet: Sheet | null;
  items: ItemChoice[] | null;
  irs: Ir[];
  change: (run: (version: number) => Promise<number>) => Promise<ChangeOutcome<number>>;
  notice: string | null;
  // Why the record opens to be read only (readOnlyReason); none to edit it.
  readOnly?: string | null;
  onSaved: (id: number) => void;
  onClose: () => void;
}) {
  const sh = props.sheet;
  // Read again while open, the header fields not typed over follow the sheet as stored.
  const { form, set } = useTypedForm({
    no: sh?.no ?? "",
    itemId: sh?.itemId ?? null,
    location: sh?.location ?? "",
    status: (sh?.status as SheetStatus) ?? "draft",
    date: sh?.date ?? localToday(),
    irId: sh?.irId ?? null,
  });
  const [lines, setLines] = useState<DimLine[]>(sh?.dims ?? []);
  const lost = linesLost(sh);
  const [confirming, setConfirming] = useState(false);
  const grid = useRef<HTMLTableElement>(null);
  const s = useSubmit({ leaves: true });

  // A cell that exists takes the focus at once, so typing right after a key
  // lands in it; a line just added takes it once it is drawn.
  const [pendingFocus, setPendingFocus] = useState<string | null>(null);
  const cellInput = (key: string) => grid.current?.querySelector<HTMLInputElement>(`input[data-cell="${key}"]`);
  const focusCell = (row: number, col: number) => {
    const now = cellInput(`${row}-${col}`);
    if (now) now.focus();
    else setPendingFocus(`${row}-${col}`);
  };
  useLayoutEffect(() => {
    if (pendingFocus === null) return;
    cellInput(pendingFocus)?.focus();
    setPendingFocus(null);
  }, [pendingFocus, lines]);
  const addLine = (at: number) => {
    setLines((ls) => [...ls.slice(0, at), emptyLine(), ...ls.slice(at)]);
    setPendingFocus(`${at}-0`);
  };
  const setCell = (row: number, field: DimField, value: string) => setLines((ls) => ls.map((l, i) => (i === row ? { ...l, [field]: value } : l)));

  const onCellKey = (row: number, col: number) => (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Enter" && !e.ctrlKey) {
      // Enter moves on along the line, and past its end opens the next one.
      e.preventDefault();
      e.stopPropagation();
      if (col < DIM_FIELDS.length - 1) focusCell(row, col + 1);
      else if (row === lines.length - 1) addLine(row + 1);
      else focusCell(row + 1, 0);
    } else if (e.key === "Insert") {
      e.preventDefault();
      addLine(row + 1);
    } else if (e.key === "Delete" && e.ctrlKey) {
      e.preventDefault();
      setLines((ls) => ls.filter((_, i) => i !== row));
      setPendingFocus(`${Math.max(0, row - 1)}-${col}`);
    } else if (e.altKey && (e.key === "ArrowUp" || e.key === "ArrowDown")) {
      e.preventDefault();
      const to = row + (e.key === "ArrowUp" ? -1 : 1);
      setLines((ls) => moveLine(ls, row, to));
      if (to >= 0 && to < lines.length) setPendingFocus(`${to}-${col}`);
    } else if (e.key === "ArrowDown" && row < lines.length - 1) {
      e.preventDefault();
      focusCell(row + 1, col);
    } else if (e.key === "ArrowUp" && row > 0) {
      e.preventDefault();
      focusCell(row - 1, col);
    }
  };

  const submit = () => {
    // Lines the back end could not read would be saved as none, and the quantity as 0.
    if (lost && lines.length === 0 && !confirming) {
      setConfirming(true);
      return;
    }
    void s.run(async () => {
      if (form.itemId === null) throw new Error("Choose the BoQ item the sheet measures.");
      const sheet: Sheet = { id: sh?.id ?? null, ...form, itemId: form.itemId, dims: lines, qty: sh?.qty ?? "0" };
      props.onSaved(changeValue(await props.change((version) => saveSheet({ projectId: props.projectId, version, sheet }))));
    });
  };

  return (
    <FormDialog
      keepsTyped
      title={props.readOnly && sh ? `Measurement sheet ${sh.no}` : sh ? "Edit measurement sheet" : "New measurement sheet"}
      testId="sheet-dialog"
      width={820}
      action={confirming ? "Save with no lines" : sh ? "Save" : "Add sheet"}
      busy={s.busy}
      notice={props.notice}
      readOnly={props.readOnly}
      error={s.error}
      onSubmit={submit}
      onClose={props.onClose}
    >
      <div className="form-grid">
        <Field label="Sheet no" value={form.no} onChange={set("no")} mono autoFocus />
        <DateField label="Date" value={form.date} onChange={set("date")} />
        <div className="span-2">
          <ItemSelect items={props.items} value={form.itemId} onChange={set("itemId")} />
        </div>
        <Field label="Location" value={form.location} onChange={set("location")} />
        <SelectField label="Status" value={form.status} values={SHEET_STATUS_VALUES} labels={SHEET_STATUS_LABELS} onChange={set("status")} />
        <Labelled label="Inspection request">
          <select className="input" value={form.irId ?? ""} onChange={(e) => set("irId")(e.target.value === "" ? null : Number(e.target.value))}>
            <option value="">None</option>
            {form.irId !== null && !props.irs.some((r) => r.id === form.irId) && <option value={form.irId}>{GONE_IR}</option>}
            {props.irs.map((r) => (
              <option key={r.id} value={r.id ?? ""}>
                {r.no} – {r.date}
              </option>
            ))}
          </select>
        </Labelled>
        <Labelled label="Quantity (as saved)">
          <span className="num mono" data-testid="sheet-qty">
            {formatNumber(sh?.qty ?? "0")}
          </span>
        </Labelled>
      </div>
      {lost && (
        <p className="notice notice-warn" role="alert" data-testid="lines-lost">
          The stored dimension lines of this sheet could not be read. Saving it without lines stores a quantity of 0.
        </p>
      )}
      <table className="grid dims" ref={grid} aria-label="Dimension lines" data-testid="dim-lines">
        <thead>
          <tr>
            <th>#</th>
            {DIM_FIELDS.map((f) => (
              <th key={f} className={f === "desc" ? "" : "num"}>
                {HEADINGS[f]}
              </th>
            ))}
            {!props.readOnly && <th />}
          </tr>
        </thead>
        <tbody>
          {lines.map((line, row) => (
            <tr key={row}>
              <td className="mono">{row + 1}</td>
              {DIM_FIELDS.map((f, col) => (
                <td key={f}>
                  <input
                    className={f === "desc" ? "input" : "input num mono"}
                    aria-label={`${HEADINGS[f]} ${row + 1}`}
                    data-cell={`${row}-${col}`}
                    value={line[f]}
                    onChange={(e) => setCell(row, f, e.target.value)}
                    onKeyDown={onCellKey(row, col)}
                  />
                </td>
              ))}
              {!props.readOnly && (
                <td>
                  <button
                    type="button"
                    className="btn btn-small"
                    aria-label={`Remove line ${row + 1}`}
                    onClick={() => setLines((ls) => ls.filter((_, i) => i !== row))}
                  >
                    ×
                  </button>
                </td>
              )}
            </tr>
          ))}
        </tbody>
      </table>
      {props.readOnly ? (
        <p className="muted">Blank values count 1; a line without n, l, w and h counts 0.</p>
      ) : (
        <p className="muted">
          <button type="button" className="btn" onClick={() => addLine(lines.length)}>
            Add line
          </button>{" "}
          Enter moves along a line and opens the next; Insert adds a line, Ctrl+Delete removes it, Alt+↑/↓ moves it. Blank values count 1; a line without n, l, w and
          h counts 0.
        </p>
      )}
    </FormDialog>
  );
}
