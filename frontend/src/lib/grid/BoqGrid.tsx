// The virtual tree grid of BoQ items (the BoQ window's, a payment
// application's): only the rows in sight are drawn, so tens of thousands of
// items scroll at once. One cell is active; the keyboard moves it, Enter or
// F2 (or typing) edits it, Escape cancels and Enter or Tab saves. Keys the
// grid does not use go to the window.
import { memo, useCallback, useEffect, useMemo, useRef, useState, type ClipboardEvent, type CSSProperties, type KeyboardEvent, type MouseEvent } from "react";
import { getCoreRowModel, useReactTable, type ColumnDef as TableColumn, type ColumnSizingState, type Table, type Updater } from "@tanstack/react-table";
import { useVirtualizer, type Range, type Virtualizer } from "@tanstack/react-virtual";
import type { BillRow, ItemRow } from "../../generated/bindings";
import { holdDraft, insideInert } from "../drafts";
import { cellText, rowPositions, type GridRow, type ColumnDef } from "./gridModel";
import { formatNumber, rateText } from "../decimalText";
import { toTsv } from "./tsv";
import { countOf } from "../format";
import "./grid.css";

export const ROW_HEIGHT = 24;
// Rows drawn beyond each edge of the view.
const OVERSCAN = 6;
const NO_ROWS: GridRow[] = [];

// The rows to draw: those in sight, and OVERSCAN more beyond the edge the
// grid scrolls towards, or beyond both edges at rest.
export function aheadOf(direction: "forward" | "backward" | null) {
  return (r: Range): number[] => {
    const start = Math.max(0, r.startIndex - (direction === "forward" ? 0 : r.overscan));
    const end = Math.min(r.count - 1, r.endIndex + (direction === "backward" ? 0 : r.overscan));
    const out: number[] = [];
    for (let i = start; i <= end; i++) out.push(i);
    return out;
  };
}

export interface ActiveCell {
  row: string;
  col: string;
}

export interface GridProps {
  rows: GridRow[];
  columns: (ColumnDef & { width: number })[];
  decimals: number;
  duplicates: Set<number>;
  selected: Set<number>;
  active: ActiveCell | null;
  readOnly: boolean;
  onActive(cell: ActiveCell, extend: "none" | "range" | "toggle"): void;
  onToggle(rowKey: string): void;
  // Answers the refusal's message, or null once the value is saved.
  onCommit(item: ItemRow, col: string, value: string): Promise<string | null>;
  onWidths(widths: Record<string, number>): void;
  // Keys the grid itself does not handle; true when the window used the key.
  onKey(e: KeyboardEvent<HTMLElement>): boolean;
  onPaste(text: string): void;
  // The cells to copy as shown, or null when nothing is to be copied.
  onCopy(cut: boolean): string[][] | null;
  // A right click at this point of the screen.
  onMenu(x: number, y: number): void;
  // The sort shown on the headers; a header click asks for the next one.
  sort: { key: string; desc: boolean } | null;
  onSortClick(col: string): void;
  // Called once after rows were first painted with data.
  onPainted?(): void;
  // Whether this item's cell may be edited, beyond the column's editor; all when absent.
  canEdit?(item: ItemRow, col: string): boolean;
  // The column a band's total sits under; the Amount column when absent.
  totalColumn?: string;
}

interface Editing {
  row: string;
  col: string;
  value: string;
  // Why the back end refused this value; the editor stays open with it.
  error?: string;
}

// The text an editor starts with: the stored value, not the formatted one.
// The bill and the amount are never edited in place.
const NO_BILLS = new Map<number, BillRow>();
export function rawValue(item: ItemRow, col: string): string {
  return col === "bill" || col === "amount" ? "" : cellText(item, col, NO_BILLS);
}

export function shownValue(item: ItemRow, col: ColumnDef, decimals: number, billText: string): string {
  if (col.id === "bill") return billText;
  if (col.id === "amount") return formatNumber(item.amount, decimals);
  if (col.id === "budget") return formatNumber(item.budget, decimals);
  // A summary heading's quantity and rate come from its sub-items: no 0 to read.
  if (item.isSummary && (col.id === "qty" || col.id === "rate")) return "";
  const raw = rawValue(item, col.id);
  // A rate reads like money, with the grid's decimals at least; a finer rate
  // keeps every place it was given.
  if (col.id === "rate") return rateText(raw, decimals);
  if (col.options) return col.options.find(([v]) => v === raw)?.[1] ?? raw;
  if (col.numeric) return formatNumber(raw);
  return raw;
}

let grids = 0;

// Where the rows drawn live in the document. A row keeps its slot while it is
// drawn; a row coming into sight takes a slot of its kind that a row going
// out of sight left, so that scrolling writes new texts into the elements
// already there rather than making and removing rows. The slots are drawn in
// their own order, which moves no element (each row is placed by its own
// offset and says its place in `aria-rowindex`).
type SlotKind = "item" | "band";
const slotKind = (r: GridRow): SlotKind => (r.kind === "item" ? "item" : "band");
export class RowSlots {
  private held = new Map<string, number>();
  private kinds: SlotKind[] = [];
  private free: Record<SlotKind, number[]> = { item: [], band: [] };
  // The slot of each row drawn, as [slot, the row's place in `drawn`], in slot order.
  place(drawn: readonly GridRow[]): [number, number][] {
    const next = new Map<string, number>();
    for (const r of drawn) {
      const s = this.held.get(r.key);
      if (s !== undefined && this.kinds[s] === slotKind(r)) next.set(r.key, s);
    }
    const kept = new Set(next.values());
    for (const s of this.held.values()) if (!kept.has(s)) this.free[this.kinds[s]].push(s);
    for (const r of drawn) {
      if (next.has(r.key)) continue;
      const kind = slotKind(r);
      next.set(r.key, this.free[kind].pop() ?? this.kinds.push(kind) - 1);
    }
    this.held = next;
    return drawn.map((r, k): [number, number] => [next.get(r.key)!, k]).sort((a, b) => a[0] - b[0]);
  }
}

// A handler that stays one function for the component's life and calls the
// latest one it was given.
function useLatest<A extends unknown[]>(fn: (...args: A) => void): (...args: A) => void {
  const latest = useRef(fn);
  latest.current = fn;
  return useCallback((...args: A) => latest.current(...args), []);
}

export function BoqGrid(props: GridProps) {
  const { rows, columns, active } = props;
  const scrollRef = useRef<HTMLDivElement>(null);
  const gridRef = useRef<HTMLDivElement>(null);
  const [editing, setEditingState] = useState<Editing | null>(null);
  const editRef = useRef<Editing | null>(null);
  const setEditing = (e: Editing | null) => {
    editRef.current = e;
    setEditingState(e);
  };
  const painted = useRef(false);
  // Bill and group bands keep their text in sight when the grid scrolls sideways.
  const [viewWidth, setViewWidth] = useState(0);
  useEffect(() => {
    const el = scrollRef.current;
    if (!el) return;
    const watch = new ResizeObserver(() => setViewWidth(el.clientWidth));
    watch.observe(el);
    return () => watch.disconnect();
  }, []);

  const tableColumns = useMemo<TableColumn<GridRow>[]>(
    () => columns.map((c) => ({ id: c.id, header: c.label, size: c.width, minSize: 40, maxSize: 1200 })),
    [columns],
  );
  const sizing = useMemo<ColumnSizingState>(() => Object.fromEntries(columns.map((c) => [c.id, c.width])), [columns]);
  // The table only sizes the columns; the rows are drawn by the grid itself.
  const table = useReactTable({
    data: NO_ROWS,
    columns: tableColumns,
    getCoreRowModel: getCoreRowModel(),
    getRowId: (r) => r.key,
    columnResizeMode: "onChange",
    state: { columnSizing: sizing },
    onColumnSizingChange: (u: Updater<ColumnSizingState>) => props.onWidths(typeof u === "function" ? u(sizing) : u),
  });
  const totalWidth = columns.reduce((s, c) => s + c.width, 0);
  // Cells take their column's width from one rule per column rather than a
  // style of their own: cells sharing their rules share their computed style.
  const [gridClass] = useState(() => `boq-g${++grids}`);
  const widthRules = useMemo(() => columns.map((c, i) => `.${gridClass} .boq-c${i} { width: ${c.width}px; }`).join("\n"), [columns, gridClass]);
  // A band's total sits under its column (the Amount column) wherever that column is.
  const totalColumn = props.totalColumn ?? "amount";
  const amountAt = columns.findIndex((c) => c.id === totalColumn);
  const amountBox = useMemo(
    () => (amountAt < 0 ? null : { left: columns.slice(0, amountAt).reduce((s, c) => s + c.width, 0), width: columns[amountAt].width }),
    [columns, amountAt],
  );

  const slots = useRef(new RowSlots());
  // Every row is ROW_HEIGHT high, so nothing is measured; a few rows drawn
  // beyond each edge are enough for a wheel's step. While the grid scrolls,
  // only the edge it moves towards gets them: the rows behind are leaving.
  const scroller = useRef<Virtualizer<HTMLDivElement, Element> | null>(null);
  const direction = scroller.current?.scrollDirection ?? null;
  const rangeExtractor = useMemo(() => aheadOf(direction), [direction]);
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: () => ROW_HEIGHT,
    overscan: OVERSCAN,
    rangeExtractor,
  });
  scroller.current = virtualizer;

  const rowIndex = rowPositions(rows);
  const activeIndex = active ? (rowIndex.get(active.row) ?? -1) : -1;
  const colIndex = active ? columns.findIndex((c) => c.id === active.col) : -1;

  useEffect(() => {
    if (activeIndex >= 0) virtualizer.scrollToIndex(activeIndex, { align: "auto" });
  }, [activeIndex, virtualizer]);

  useEffect(() => {
    if (!painted.current && rows.length > 0 && props.onPainted) {
      painted.current = true;
      // The second frame is the first one drawn with the rows.
      requestAnimationFrame(() => requestAnimationFrame(() => props.onPainted?.()));
    }
  }, [rows, props]);

  const focusGrid = () => gridRef.current?.focus({ preventScroll: true });

  const moveTo = (ri: number, ci: number, extend: "none" | "range" | "toggle" = "none") => {
    if (rows.length === 0) return;
    const r = rows[Math.max(0, Math.min(rows.length - 1, ri))];
    const c = columns[Math.max(0, Math.min(columns.length - 1, ci))];
    if (r && c) props.onActive({ row: r.key, col: c.id }, extend);
  };

  const editable = (r: GridRow | undefined, c: ColumnDef | undefined): r is Extract<GridRow, { kind: "item" }> =>
    !props.readOnly && !!r && r.kind === "item" && !!c && c.editor !== "none" && (props.canEdit?.(r.item, c.id) ?? true);

  const startEdit = (initial?: string) => {
    const r = rows[activeIndex];
    const c = columns[colIndex];
    if (!editable(r, c)) return false;
    setEditing({ row: r.key, col: c.id, value: initial ?? rawValue(r.item, c.id) });
    return true;
  };

  // Saves a draft; a refused value comes back into its editor with the
  // reason, unless another cell is being edited by then. Reads the latest
  // rows and callbacks, since it also runs as the grid goes away.
  const latest = useRef({ rows, rowIndex, onCommit: props.onCommit, onActive: props.onActive });
  latest.current = { rows, rowIndex, onCommit: props.onCommit, onActive: props.onActive };
  const commitDraft = async (e: Editing) => {
    const { rows: now, rowIndex: index, onCommit, onActive } = latest.current;
    const r = now[index.get(e.row) ?? -1];
    if (r?.kind !== "item" || rawValue(r.item, e.col) === e.value) return;
    const refused = await onCommit(r.item, e.col, e.value);
    if (!refused || editRef.current) return;
    setEditing({ ...e, error: refused });
    onActive({ row: e.row, col: e.col }, "none");
  };

  const finishEdit = (save: boolean, then?: () => void) => {
    // Leaving the editor by a key also blurs it; only the first finish counts.
    const e = editRef.current;
    editRef.current = null;
    // The value goes out before the grid is drawn again without its editor,
    // so the back end works on it meanwhile.
    if (e && save) void commitDraft(e);
    setEditing(null);
    then?.();
    focusGrid();
  };

  // The session's lock saves the draft first; closing the window saves it
  // too; reloading the page asks first.
  const drafting = editing !== null;
  useEffect(() => {
    if (!drafting) return;
    const release = holdDraft(async () => {
      const e = editRef.current;
      if (!e) return;
      editRef.current = null;
      setEditing(null);
      await commitDraft(e);
    });
    const beforeUnload = (ev: BeforeUnloadEvent) => {
      const e = editRef.current;
      const r = e ? latest.current.rows[latest.current.rowIndex.get(e.row) ?? -1] : undefined;
      if (e && r?.kind === "item" && rawValue(r.item, e.col) !== e.value) ev.preventDefault();
    };
    window.addEventListener("beforeunload", beforeUnload);
    return () => {
      release();
      window.removeEventListener("beforeunload", beforeUnload);
    };
  }, [drafting]);
  useEffect(
    () => () => {
      const e = editRef.current;
      if (e) void commitDraft(e);
    },
    [],
  );

  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (editing) return;
    // Read here, not while drawing: reading a size forces the page's layout.
    const page = Math.max(1, Math.floor((scrollRef.current?.clientHeight ?? 400) / ROW_HEIGHT) - 1);
    const ri = activeIndex < 0 ? -1 : activeIndex;
    const ci = colIndex < 0 ? 0 : colIndex;
    const r = rows[ri];
    const plain = !e.ctrlKey && !e.metaKey && !e.altKey;
    const extend = e.shiftKey ? "range" : "none";
    if (plain && e.key === "ArrowDown") moveTo(ri + 1, ci, extend);
    else if (plain && e.key === "ArrowUp") moveTo(Math.max(ri - 1, 0), ci, extend);
    else if (plain && !e.shiftKey && e.key === "ArrowRight") moveTo(ri, ci + 1);
    else if (plain && !e.shiftKey && e.key === "ArrowLeft") moveTo(ri, ci - 1);
    else if (plain && e.key === "PageDown") moveTo(ri + page, ci, extend);
    else if (plain && e.key === "PageUp") moveTo(Math.max(ri - page, 0), ci, extend);
    else if (e.key === "Home" && e.ctrlKey) moveTo(0, ci);
    else if (e.key === "End" && e.ctrlKey) moveTo(rows.length - 1, ci);
    else if (plain && e.key === "Home") moveTo(Math.max(ri, 0), 0);
    else if (plain && e.key === "End") moveTo(Math.max(ri, 0), columns.length - 1);
    else if (e.key === "Tab" && !e.ctrlKey && !e.altKey && !e.metaKey) {
      // At the row's edge Tab leaves the grid for the rest of the window.
      const to = e.shiftKey ? ci - 1 : ci + 1;
      if (to < 0 || to >= columns.length) return;
      moveTo(Math.max(ri, 0), to);
    } else if (plain && e.key === " " && r?.kind === "item") moveTo(ri, ci, "toggle");
    else if (e.ctrlKey && !e.altKey && (e.key === "ArrowRight" || e.key === "ArrowLeft") && r && (r.kind !== "item" || r.hasChildren)) {
      if (r.open !== (e.key === "ArrowRight")) props.onToggle(r.key);
    } else if (plain && (e.key === "Enter" || e.key === "F2") && r && r.kind !== "item") props.onToggle(r.key);
    else if (plain && (e.key === "Enter" || e.key === "F2")) startEdit();
    else if (props.onKey(e)) {
      // The window used the key; its default (paste on Shift+Insert, history on Alt+arrows) must not run.
    } else if (!e.ctrlKey && !e.metaKey && !e.altKey && e.key.length === 1 && e.key !== " ") {
      if (!startEdit(columns[ci]?.editor === "select" ? undefined : e.key)) return;
    } else return;
    e.preventDefault();
    e.stopPropagation();
  };

  const editorKeys = (e: KeyboardEvent<HTMLInputElement | HTMLSelectElement>) => {
    e.stopPropagation();
    if (e.key === "Escape") {
      e.preventDefault();
      finishEdit(false);
    } else if (e.key === "Enter") {
      e.preventDefault();
      finishEdit(true, () => moveTo(activeIndex + (e.shiftKey ? -1 : 1), colIndex));
    } else if (e.key === "Tab") {
      e.preventDefault();
      finishEdit(true, () => moveTo(activeIndex, colIndex + (e.shiftKey ? -1 : 1)));
    }
  };

  // Copy and cut while no cell is being edited; the editor's own text box
  // copies its own selection.
  const clip = (e: ClipboardEvent<HTMLDivElement>, cut: boolean) => {
    if (editing) return;
    const cells = props.onCopy(cut);
    if (!cells) return;
    e.preventDefault();
    e.clipboardData.setData("text/plain", toTsv(cells));
  };

  // The rows' handlers: one object for the grid's life, so that a row is drawn
  // again only when its own data changes; each call reaches the latest state.
  const live = useRef<RowActions>(null!);
  live.current = {
    cellDown: (r, col, e) => {
      // A right click within the selection keeps it for the menu.
      if (e.button === 2 && props.selected.has(r.item.id)) return;
      props.onActive({ row: r.key, col }, e.shiftKey ? "range" : e.ctrlKey || e.metaKey ? "toggle" : "none");
    },
    cellEdit: (r, c) => {
      if (editable(r, c)) setEditing({ row: r.key, col: c.id, value: rawValue(r.item, c.id) });
    },
    bandDown: (key) => props.onActive({ row: key, col: active?.col ?? columns[0]?.id ?? "ref" }, "none"),
    toggle: (key) => props.onToggle(key),
    setValue: (value) => {
      const e = editRef.current;
      if (e) setEditing({ ...e, value, error: undefined });
    },
    editorKeys: (e) => editorKeys(e),
    editorBlur: () => {
      // The lock screen taking the focus is no reason to end the edit.
      if (!insideInert(gridRef.current)) finishEdit(true);
    },
  };
  const actions = useMemo<RowActions>(
    () => ({
      cellDown: (r, col, e) => live.current.cellDown(r, col, e),
      cellEdit: (r, c) => live.current.cellEdit(r, c),
      bandDown: (key) => live.current.bandDown(key),
      toggle: (key) => live.current.toggle(key),
      setValue: (v) => live.current.setValue(v),
      editorKeys: (e) => live.current.editorKeys(e),
      editorBlur: () => live.current.editorBlur(),
    }),
    [],
  );
  // The headings' handlers stay the same for the grid's life, so that they are
  // drawn again only when the columns or the sort change.
  const onSortClick = useLatest(props.onSortClick);
  const onWidths = useLatest(props.onWidths);
  const billColumn = columns.some((c) => c.id === "bill");

  const items = virtualizer.getVirtualItems();
  const slotted = slots.current.place(items.map((v) => rows[v.index]));

  return (
    <div
      ref={gridRef}
      className={`boq-grid ${gridClass}`}
      role="grid"
      aria-label="Bill of quantities"
      aria-rowcount={rows.length}
      tabIndex={0}
      onKeyDown={onKeyDown}
      onPaste={(e) => {
        if (editing) return;
        e.preventDefault();
        props.onPaste(e.clipboardData.getData("text/plain"));
      }}
      onContextMenu={(e) => {
        if (editing) return;
        e.preventDefault();
        props.onMenu(e.clientX, e.clientY);
      }}
      onCopy={(e) => clip(e, false)}
      onCut={(e) => clip(e, true)}
      data-testid="boq-grid"
    >
      <style>{widthRules}</style>
      <div ref={scrollRef} className="boq-scroll" data-testid="boq-scroll">
        <HeaderRow table={table} columns={columns} sizing={sizing} width={totalWidth} sort={props.sort} onSortClick={onSortClick} onWidths={onWidths} />
        <div className="boq-body" style={{ height: virtualizer.getTotalSize(), width: totalWidth }}>
          {slotted.map(([slot, k]) => {
            const v = items[k];
            const r = rows[v.index];
            const isActiveRow = v.index === activeIndex;
            if (r.kind !== "item")
              return (
                <BandView
                  key={slot}
                  row={r}
                  at={v.index}
                  top={v.start}
                  width={totalWidth}
                  bandWidth={viewWidth ? Math.min(totalWidth, viewWidth) : "100%"}
                  active={isActiveRow}
                  amountBox={amountBox}
                  decimals={props.decimals}
                  actions={actions}
                />
              );
            return (
              <ItemView
                key={slot}
                row={r}
                at={v.index}
                top={v.start}
                width={totalWidth}
                columns={columns}
                decimals={props.decimals}
                billText={billColumn ? billTextOf(rows, r.item) : ""}
                dup={props.duplicates.has(r.item.id)}
                selected={props.selected.has(r.item.id)}
                activeCol={isActiveRow ? colIndex : -1}
                editing={editing && editing.row === r.key ? editing : null}
                actions={actions}
              />
            );
          })}
        </div>
        {rows.length === 0 && <div className="boq-empty">No items to show.</div>}
      </div>
    </div>
  );
}

// The column headings; drawn again only when the columns, their widths or the
// sort change, not at each scroll step.
const HeaderRow = memo(function HeaderRow(p: {
  table: Table<GridRow>;
  columns: (ColumnDef & { width: number })[];
  sizing: ColumnSizingState;
  width: number;
  sort: { key: string; desc: boolean } | null;
  onSortClick(col: string): void;
  onWidths(widths: Record<string, number>): void;
}) {
  const { columns, sizing } = p;
  const headers = p.table.getHeaderGroups()[0]?.headers ?? [];
  return (
    <div className="boq-head" role="row" style={{ width: p.width }}>
      {headers.map((h) => {
        const c = columns.find((x) => x.id === h.column.id)!;
        return (
          <div
            key={h.id}
            role="columnheader"
            className={`boq-th${c.numeric ? " num" : ""}`}
            style={{ width: h.getSize() }}
            data-col={c.id}
            aria-sort={p.sort?.key === c.id ? (p.sort.desc ? "descending" : "ascending") : undefined}
            onClick={() => c.id !== "bill" && p.onSortClick(c.id)}
          >
            <span className="boq-th-text">
              {c.label}
              {p.sort?.key === c.id ? (p.sort.desc ? " ↓" : " ↑") : ""}
            </span>
            <span
              className="boq-resize"
              onMouseDown={h.getResizeHandler()}
              onClick={(e) => e.stopPropagation()}
              onDoubleClick={() => p.onWidths({ ...sizing, [c.id]: c.width })}
              aria-hidden="true"
            />
          </div>
        );
      })}
    </div>
  );
});

type ItemGridRow = Extract<GridRow, { kind: "item" }>;
type BandGridRow = Exclude<GridRow, ItemGridRow>;

interface RowActions {
  cellDown(r: ItemGridRow, col: string, e: MouseEvent<HTMLElement>): void;
  cellEdit(r: ItemGridRow, c: ColumnDef): void;
  bandDown(key: string): void;
  toggle(key: string): void;
  setValue(value: string): void;
  editorKeys(e: KeyboardEvent<HTMLInputElement | HTMLSelectElement>): void;
  editorBlur(): void;
}

// Each item's cells as shown, formatted once when the item arrives and kept
// with it while the columns and decimals stay: scrolling formats nothing.
const shownCells = new WeakMap<ItemRow, { columns: unknown; decimals: number; billText: string; texts: string[] }>();
function cellTexts(item: ItemRow, columns: readonly ColumnDef[], decimals: number, billText: string): string[] {
  const known = shownCells.get(item);
  if (known && known.columns === columns && known.decimals === decimals && known.billText === billText) return known.texts;
  const texts = columns.map((c) => shownValue(item, c, decimals, billText));
  shownCells.set(item, { columns, decimals, billText, texts });
  return texts;
}

function rowStyle(top: number, width: number): CSSProperties {
  return { transform: `translateY(${top}px)`, height: ROW_HEIGHT, width };
}

// One item's row; drawn again only when one of its props changes.
const ItemView = memo(function ItemView(p: {
  row: ItemGridRow;
  // The row's place among all rows, and its offset.
  at: number;
  top: number;
  width: number;
  columns: (ColumnDef & { width: number })[];
  decimals: number;
  billText: string;
  dup: boolean;
  selected: boolean;
  // The active cell's column when this row holds it, else -1.
  activeCol: number;
  editing: Editing | null;
  actions: RowActions;
}) {
  const { row: r, columns, actions } = p;
  const it = r.item;
  const texts = cellTexts(it, columns, p.decimals, p.billText);
  return (
    <div
      role="row"
      className={`boq-row${it.isSummary ? " is-summary" : ""}${p.selected ? " is-selected" : ""}${p.activeCol >= 0 ? " is-active" : ""}${p.editing ? " has-editor" : ""}`}
      style={rowStyle(p.top, p.width)}
      aria-rowindex={p.at + 1}
      data-key={r.key}
      data-item={it.id}
      aria-selected={p.selected}
    >
      {columns.map((c, ci) => {
        const isActive = ci === p.activeCol;
        const isEditing = p.editing !== null && p.editing.col === c.id;
        const dup = c.id === "ref" && p.dup;
        const text = texts[ci];
        return (
          <div
            key={c.id}
            role="gridcell"
            className={`boq-td boq-c${ci}${ci === 0 ? " is-tree" : ""}${c.numeric ? " num" : ""}${isActive ? " is-active" : ""}${dup ? " is-dup" : ""}${isEditing ? " is-editing" : ""}`}
            style={ci === 0 ? { paddingLeft: 6 + r.depth * 16 } : undefined}
            data-col={c.id}
            title={dup ? "Duplicate BOQ ID" : c.id === "description" || c.id === "remarks" ? text || undefined : undefined}
            onMouseDown={(e) => {
              if (!isEditing) actions.cellDown(r, c.id, e);
            }}
            onDoubleClick={() => actions.cellEdit(r, c)}
          >
            {ci === 0 && (r.hasChildren ? <Fold open={r.open} onClick={() => actions.toggle(r.key)} /> : <span className="boq-fold-gap" />)}
            {isEditing ? (
              <Editor col={c} editing={p.editing!} setValue={actions.setValue} onKeyDown={actions.editorKeys} onBlur={actions.editorBlur} />
            ) : ci === 0 ? (
              <span className="boq-cell-text">{text}</span>
            ) : (
              text
            )}
          </div>
        );
      })}
    </div>
  );
});

// A bill's or a group's band.
const BandView = memo(function BandView(p: {
  row: BandGridRow;
  at: number;
  top: number;
  width: number;
  bandWidth: number | string;
  active: boolean;
  amountBox: { left: number; width: number } | null;
  decimals: number;
  actions: RowActions;
}) {
  const { row: r, amountBox, actions } = p;
  const band = (
    <span className="boq-band" style={{ paddingLeft: r.kind === "group" ? 8 + r.level * 18 : 8, width: amountBox ? undefined : p.bandWidth }}>
      <Fold open={r.open} onClick={() => actions.toggle(r.key)} />
      {r.kind === "bill" ? (
        <>
          <b className="mono">{r.bill.no}</b> <span>{r.bill.name}</span>
          <span className="boq-band-meta">{countOf(r.bill.items, "item")}</span>
          {!amountBox && <span className="boq-band-amount mono">{formatNumber(r.bill.amount, p.decimals)}</span>}
        </>
      ) : (
        <>
          <span>{r.label === "" ? "(blank)" : r.label}</span>
          <span className="boq-band-meta">{countOf(r.count, "item")}</span>
          {!amountBox && <span className="boq-band-amount mono">{formatNumber(r.amount, p.decimals)}</span>}
        </>
      )}
    </span>
  );
  return (
    <div
      role="row"
      className={`boq-row boq-${r.kind}${p.active ? " is-active" : ""}`}
      style={rowStyle(p.top, p.width)}
      aria-rowindex={p.at + 1}
      data-key={r.key}
      aria-expanded={r.open}
      onMouseDown={() => actions.bandDown(r.key)}
      onDoubleClick={() => actions.toggle(r.key)}
    >
      {amountBox ? (
        // The text stays in sight as the grid scrolls sideways, but only
        // until it meets the total's column: then it scrolls away rather
        // than running under the total.
        <span className="boq-band-room" style={{ width: amountBox.left }}>
          {band}
        </span>
      ) : (
        band
      )}
      {amountBox && (
        <span className="boq-band-total mono" style={amountBox}>
          {formatNumber(r.kind === "bill" ? r.bill.amount : r.amount, p.decimals)}
        </span>
      )}
    </div>
  );
});

// The bill column shows the bill's number and name; the grid knows them from its bill rows.
const billNames = new WeakMap<GridRow[], Map<number, string>>();
function billTextOf(rows: GridRow[], item: ItemRow): string {
  let m = billNames.get(rows);
  if (!m) {
    m = new Map();
    for (const r of rows) if (r.kind === "bill") m.set(r.bill.id, `${r.bill.no} ${r.bill.name}`);
    billNames.set(rows, m);
  }
  return m.get(item.billId) ?? "";
}

function Fold(props: { open: boolean; onClick: () => void }) {
  return (
    <button
      type="button"
      tabIndex={-1}
      className={`boq-fold${props.open ? " is-open" : ""}`}
      aria-label={props.open ? "Collapse" : "Expand"}
      onMouseDown={(e) => e.stopPropagation()}
      onClick={(e) => {
        e.stopPropagation();
        props.onClick();
      }}
    />
  );
}

function Editor(props: {
  col: ColumnDef;
  editing: Editing;
  setValue(v: string): void;
  onKeyDown(e: KeyboardEvent<HTMLInputElement | HTMLSelectElement>): void;
  onBlur(): void;
}) {
  const ref = useRef<HTMLInputElement & HTMLSelectElement>(null);
  useEffect(() => {
    const el = ref.current;
    if (!el) return;
    el.focus();
    if (el instanceof HTMLInputElement) el.setSelectionRange(el.value.length, el.value.length);
  }, []);
  const { col, editing } = props;
  if (col.editor === "select") {
    const opts = col.options ?? [];
    const known = opts.some(([v]) => v === editing.value);
    return (
      <select
        ref={ref}
        className="boq-editor"
        aria-label={col.label}
        value={editing.value}
        onChange={(e) => props.setValue(e.target.value)}
        onKeyDown={props.onKeyDown}
        onBlur={props.onBlur}
      >
        {!known && <option value={editing.value}>{editing.value}</option>}
        {opts.map(([v, t]) => (
          <option key={v} value={v}>
            {t}
          </option>
        ))}
      </select>
    );
  }
  return (
    <>
      <input
        ref={ref}
        className={`boq-editor${col.numeric ? " num" : ""}`}
        aria-label={col.label}
        aria-invalid={editing.error ? true : undefined}
        value={editing.value}
        spellCheck={false}
        onChange={(e) => props.setValue(e.target.value)}
        onKeyDown={props.onKeyDown}
        onBlur={props.onBlur}
      />
      {editing.error && (
        <div className="boq-refusal" role="alert" data-testid="cell-refusal">
          {editing.error}
        </div>
      )}
    </>
  );
}
