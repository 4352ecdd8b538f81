// Measurement sheets & IRs: the open project's inspection requests (typed or
// imported from a workbook) and its measurement sheets with their dimension
// lines, on two tabs.
import { WindowFrame } from "../../lib/ui/WindowFrame";
import { useState } from "react";
import { deleteIr, deleteSheet, listIrs, listSheets, type Ir, type Sheet } from "../../generated/bindings";
import { itemRefOf, useItemChoices } from "../../lib/itemChoices";
import { labelOf, IR_STATUS_LABELS, SHEET_STATUS_LABELS } from "../../lib/labels";
import { WindowNotices } from "../../lib/ui/Notices";
import { useProjectVersion } from "../../lib/useProjectVersion";
import { latestOf } from "../../lib/useTypedForm";
import { readOnlyReason, useShell, type OpenProject, type WindowProps } from "../../lib/shellApi";
import { formatNumber } from "../../lib/decimalText";
import { ConfirmChange } from "../../lib/ui/ConfirmDialog";
import { IrDialog } from "./IrDialog";
import { IrImportDialog } from "./IrImportDialog";
import { GONE_IR, SheetDialog } from "./SheetDialog";
import { linesLost } from "./dimLines";
import { listKeyHandler } from "../../lib/listKeys";
import { Toolbar } from "../../lib/ui/Toolbar";

type Tab = "irs" | "sheets";
type Open =
  | { kind: "ir"; ir: Ir | null }
  | { kind: "delete-ir"; ir: Ir }
  | { kind: "import" }
  | { kind: "sheet"; sheet: Sheet | null }
  | { kind: "delete-sheet"; sheet: Sheet }
  | null;

export function MeasurementWindow(_props: WindowProps) {
  return (
    <WindowFrame testId="measurement-window" work="to keep its measurement sheets and inspection requests">
      {(project) => <Measurement key={project.id} project={project} />}
    </WindowFrame>
  );
}

interface Lists {
  irs: Ir[];
  sheets: Sheet[];
}
const load = async (projectId: number): Promise<Lists> => {
  const [irs, sheets] = await Promise.all([listIrs({ projectId }), listSheets({ projectId })]);
  return { irs, sheets };
};
const qty = (text: string) => formatNumber(text);

function Measurement(props: { project: OpenProject }) {
  const shell = useShell();
  const canWrite = shell.canWrite("measurement");
  const list = useProjectVersion(props.project.id, load);
  const [tab, setTab] = useState<Tab>("irs");
  const items = useItemChoices(props.project.id, "measurement");
  const [selectedIr, setSelectedIr] = useState<number | null>(null);
  const [selectedSheet, setSelectedSheet] = useState<number | null>(null);
  const [open, setOpen] = useState<Open>(null);

  const irs = list.data?.irs ?? [];
  const sheets = list.data?.sheets ?? [];
  const irIndex = irs.findIndex((r) => r.id === selectedIr);
  const sheetIndex = sheets.findIndex((r) => r.id === selectedSheet);
  const ir = irIndex >= 0 ? irs[irIndex] : null;
  const sheet = sheetIndex >= 0 ? sheets[sheetIndex] : null;
  const itemRef = (id: number | null) => itemRefOf(items, id);
  const irNo = (id: number | null) => (id === null ? "" : (irs.find((r) => r.id === id)?.no ?? GONE_IR));

  const tableKeys = <T extends { id: number | null }>(
    rows: T[],
    index: number,
    select: (id: number | null) => void,
    edit: (row: T) => void,
    remove: (row: T) => void,
  ) => listKeyHandler(rows, index, (row) => select(row.id), canWrite ? { enter: edit, remove } : { enter: edit });

  return (
    <>
      <Toolbar
        label="Measurement actions"
        start={
          <div role="tablist" aria-label="Registers">
            <button type="button" role="tab" aria-selected={tab === "irs"} className={tab === "irs" ? "btn btn-primary" : "btn"} onClick={() => setTab("irs")}>
              Inspection requests
            </button>
            <button
              type="button"
              role="tab"
              aria-selected={tab === "sheets"}
              className={tab === "sheets" ? "btn btn-primary" : "btn"}
              onClick={() => setTab("sheets")}
            >
              Measurement sheets
            </button>
          </div>
        }
        items={
          !canWrite
            ? []
            : tab === "irs"
              ? [
                  { label: "New IR", disabled: !list.data, action: () => setOpen({ kind: "ir", ir: null }) },
                  { label: "Edit IR", disabled: !ir, action: () => ir && setOpen({ kind: "ir", ir }) },
                  { label: "Delete IR", disabled: !ir, action: () => ir && setOpen({ kind: "delete-ir", ir }) },
                  { label: "Import from workbook", disabled: !list.data, action: () => setOpen({ kind: "import" }) },
                ]
              : [
                  { label: "New sheet", disabled: !list.data, action: () => setOpen({ kind: "sheet", sheet: null }) },
                  { label: "Edit sheet", disabled: !sheet, action: () => sheet && setOpen({ kind: "sheet", sheet }) },
                  { label: "Delete sheet", disabled: !sheet, action: () => sheet && setOpen({ kind: "delete-sheet", sheet }) },
                ]
        }
        project={{ code: props.project.code, version: list.version, onRefresh: () => void list.reload().catch(() => undefined) }}
      />
      <WindowNotices notice={list.notice} error={list.error} dialogOpen={open !== null} />
      <div className="aw-scroll">
        {tab === "irs" && list.data && items && irs.length > 0 && (
          <table
            className="grid"
            tabIndex={0}
            aria-label="Inspection requests"
            data-testid="ir-list"
            onKeyDown={tableKeys(
              irs,
              irIndex,
              setSelectedIr,
              (r) => setOpen({ kind: "ir", ir: r }),
              (r) => setOpen({ kind: "delete-ir", ir: r }),
            )}
          >
            <thead>
              <tr>
                <th>IR no</th>
                <th>Date</th>
                <th>Item</th>
                <th>Location</th>
                <th className="num">Quantity</th>
                <th>Status</th>
                <th>Approved</th>
                <th>Remarks</th>
              </tr>
            </thead>
            <tbody>
              {irs.map((r) => (
                <tr
                  key={r.id}
                  data-ir={r.no}
                  aria-selected={r.id === selectedIr}
                  onClick={() => setSelectedIr(r.id)}
                  onDoubleClick={() => setOpen({ kind: "ir", ir: r })}
                >
                  <td className="mono">{r.no}</td>
                  <td className="mono">{r.date}</td>
                  <td className="mono">{itemRef(r.itemId)}</td>
                  <td>{r.location}</td>
                  <td className="num mono">{qty(r.qty)}</td>
                  <td>{labelOf(IR_STATUS_LABELS, r.status)}</td>
                  <td className="mono">{r.approvedDate ?? ""}</td>
                  <td>{r.remarks}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
        {tab === "irs" && list.data && irs.length === 0 && <p className="aw-empty">No inspection requests yet.</p>}
        {tab === "sheets" && list.data && items && sheets.length > 0 && (
          <table
            className="grid"
            tabIndex={0}
            aria-label="Measurement sheets"
            data-testid="sheet-list"
            onKeyDown={tableKeys(
              sheets,
              sheetIndex,
              setSelectedSheet,
              (r) => setOpen({ kind: "sheet", sheet: r }),
              (r) => setOpen({ kind: "delete-sheet", sheet: r }),
            )}
          >
            <thead>
              <tr>
                <th>Sheet no</th>
                <th>Date</th>
                <th>Item</th>
                <th>Location</th>
                <th className="num">Lines</th>
                <th className="num">Quantity</th>
                <th>Status</th>
                <th>IR</th>
              </tr>
            </thead>
            <tbody>
              {sheets.map((r) => (
                <tr
                  key={r.id}
                  data-sheet={r.no}
                  aria-selected={r.id === selectedSheet}
                  onClick={() => setSelectedSheet(r.id)}
                  onDoubleClick={() => setOpen({ kind: "sheet", sheet: r })}
                >
                  <td className="mono">{r.no}</td>
                  <td className="mono">{r.date}</td>
                  <td className="mono">{itemRef(r.itemId)}</td>
                  <td>{r.location}</td>
                  <td className="num mono">{linesLost(r) ? "unreadable" : r.dims.length}</td>
                  <td className="num mono">{qty(r.qty)}</td>
                  <td>{labelOf(SHEET_STATUS_LABELS, r.status)}</td>
                  <td className="mono">{irNo(r.irId)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
        {tab === "sheets" && list.data && sheets.length === 0 && <p className="aw-empty">No measurement sheets yet.</p>}
      </div>

      {open?.kind === "ir" && (
        <IrDialog
          projectId={props.project.id}
          ir={latestOf(irs, open.ir)}
          items={items}
          change={list.change}
          notice={list.notice}
          readOnly={readOnlyReason(shell, "measurement")}
          onSaved={(id) => {
            setSelectedIr(id);
            setOpen(null);
          }}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "sheet" && (
        <SheetDialog
          projectId={props.project.id}
          sheet={latestOf(sheets, open.sheet)}
          items={items}
          irs={irs}
          change={list.change}
          notice={list.notice}
          readOnly={readOnlyReason(shell, "measurement")}
          onSaved={(id) => {
            setSelectedSheet(id);
            setOpen(null);
          }}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "import" && <IrImportDialog projectId={props.project.id} version={list.version} onAnswered={list.reload} onClose={() => setOpen(null)} />}
      {open?.kind === "delete-ir" && (
        <ConfirmChange
          title="Delete inspection request"
          text={`Delete ${open.ir.no}? Its sheets stay, without an IR.`}
          action="Delete IR"
          change={list.change}
          run={(version) => deleteIr({ id: open.ir.id ?? 0, version })}
          onDone={() => {
            setOpen(null);
            setSelectedIr(null);
          }}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "delete-sheet" && (
        <ConfirmChange
          title="Delete measurement sheet"
          text={`Delete sheet ${open.sheet.no}?`}
          action="Delete sheet"
          change={list.change}
          run={(version) => deleteSheet({ id: open.sheet.id ?? 0, version })}
          onDone={() => {
            setOpen(null);
            setSelectedSheet(null);
          }}
          onClose={() => setOpen(null)}
        />
      )}
    </>
  );
}
