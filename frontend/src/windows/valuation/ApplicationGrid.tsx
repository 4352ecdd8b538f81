// The items of one payment application in the BoQ window's virtual grid:
// bills as bands with their totals under the side's value column,
// applied and certified quantities to date, this period and as % (lump
// sum), values and flags. Only the side the application's status works on
// can be typed into, never a summary item, whose figures come from its
// sub-items, and a % only on a lump sum.
import { useMemo, useRef, useState } from "react";
import type { ItemRow, PeriodDetail, QtyEdit, Which } from "../../generated/bindings";
import { BoqGrid, type ActiveCell } from "../../lib/grid/BoqGrid";
import type { GridRow } from "../../lib/grid/gridModel";
import { applicationColumns, cellEditable, qtyEditOf } from "./applicationModel";
import { applicationRows, patchApplicationRows, periodStepOf } from "./applicationRows";

const NONE = new Set<number>();
// What the application grid leaves out of the BoQ grid: sorting, the menu and
// the clipboard. One set of handlers for the grid's life, so that its
// headings are not drawn again at each edit.
const NO_KEY = () => false;
const NOTHING = () => undefined;
const NO_COPY = () => null;

export function ApplicationGrid(props: {
  detail: PeriodDetail;
  canWrite: boolean;
  // Answers the refusal's message, or null once saved.
  onEdit(edit: QtyEdit): Promise<string | null>;
}) {
  const { detail } = props;
  const side: Which = detail.summary.status === "draft" ? "sub" : "appr";
  const [closed, setClosed] = useState<Set<number>>(new Set());
  const [active, setActive] = useState<ActiveCell | null>(null);
  const [widths, setWidths] = useState<Record<string, number>>({});
  // After an edit the rows drawn before are patched where its answer changed them.
  const made = useRef<{ detail: PeriodDetail; side: Which; closed: Set<number>; rows: GridRow[] } | null>(null);
  const rows = useMemo(() => {
    const last = made.current;
    const step = periodStepOf(detail);
    const patched =
      last && step && step.from === last.detail && last.side === side && last.closed === closed ? patchApplicationRows(last.rows, step, detail, side) : null;
    const next = patched ?? applicationRows(detail, side, closed);
    made.current = { detail, side, closed, rows: next };
    return next;
  }, [detail, side, closed]);
  const columns = useMemo(
    () => applicationColumns(detail.summary.status, detail.summary.histOnly, props.canWrite).map((c) => ({ ...c, width: widths[c.id] ?? c.width })),
    [detail.summary.status, detail.summary.histOnly, props.canWrite, widths],
  );
  const toggle = (key: string) => {
    if (!key.startsWith("b")) return;
    const id = Number(key.slice(1));
    const next = new Set(closed);
    if (next.has(id)) next.delete(id);
    else next.add(id);
    setClosed(next);
  };
  const commit = async (item: ItemRow, col: string, value: string) => {
    const edit = qtyEditOf(item.id, col, value);
    return edit ? props.onEdit(edit) : null;
  };
  return (
    <div className="ipa-grid" data-testid="application-grid">
      <BoqGrid
        rows={rows}
        columns={columns}
        decimals={2}
        duplicates={NONE}
        selected={NONE}
        active={active}
        readOnly={!props.canWrite}
        onActive={(cell) => setActive(cell)}
        onToggle={toggle}
        onCommit={commit}
        onWidths={setWidths}
        onKey={NO_KEY}
        onPaste={NOTHING}
        onCopy={NO_COPY}
        onMenu={NOTHING}
        sort={null}
        onSortClick={NOTHING}
        onPainted={() => performance.mark("ipa:painted")}
        canEdit={cellEditable}
        totalColumn={`udf:${side}Value`}
      />
    </div>
  );
}
