// BOQ workspace: the open project's bills and items in one virtual tree grid,
// edited in place. The view and the changes to it are held by useBoqChanges;
// this file draws them and turns keys and buttons into changes.
import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import {
  addBoqItem,
  appendBoqRows,
  countItemLinks,
  deleteBoqItems,
  editBoqCells,
  findReplaceBoq,
  indentBoqItem,
  listCodeTypes,
  listResources,
  listUdfs,
  moveBoqItem,
  moveBoqItemsToBill,
  renumberBill,
  undoBoq,
  type BillRow,
  type BoqView,
  type CodeType,
  type ItemRow,
  type Resource,
  type Udf,
} from "../../generated/bindings";
import { labelOf, VALUATION_BASIS_LABELS } from "../../lib/labels";
import { Notice } from "../../lib/ui/Notice";
import { SEPARATOR, type MenuItem } from "../../lib/ui/PopupMenu";
import { useEditCommands, useShell, useWindowShown, type WindowProps } from "../../lib/shellApi";
import {
  buildRows,
  duplicateIds,
  forgetPatchStep,
  hasSubItems,
  itemLinksText,
  itemPositions,
  patchRows,
  patchStepOf,
  pastedRows,
  prepareIndexes,
  subtreeIds,
  treeParentId,
  type RowOptions,
} from "./boqModel";
import { cellText, rowPositions, type GridRow } from "../../lib/grid/gridModel";
import { differenceMoney, formatNumber, sumMoney } from "../../lib/decimalText";
import { BoqGrid, shownValue, type ActiveCell } from "../../lib/grid/BoqGrid";
import { clearEdits, planPaste } from "./clipboard";
import { parseTsv, toTsv } from "../../lib/grid/tsv";
import { GridMenu, type GridMenuItem } from "./GridMenu";
import { FindBar, findCell, findCellBy, type FindCell } from "./FindBar";
import { countOf } from "../../lib/format";
import { deleteRefusal, itemName, loadIssuedItems } from "../../lib/certifiedChange";
import { ColumnsDialog, ConfirmDelete, ConflictDialog, FindReplaceDialog, replacedText, type ReplaceRequest } from "./BoqDialogs";
import { AssignCodesDialog } from "./dialogs/AssignCodesDialog";
import { ExportBoqDialog } from "./dialogs/ExportBoqDialog";
import { FiltersDialog } from "./dialogs/FiltersDialog";
import { ImportPreviewDialog } from "./dialogs/ImportPreviewDialog";
import { LayoutsDialog } from "./dialogs/LayoutsDialog";
import { MoveToBillDialog } from "./dialogs/MoveToBillDialog";
import { ReimportDialog } from "./dialogs/ReimportDialog";
import { allColumns } from "./columns";
import {
  arrangementWithColumns,
  billLookup,
  columnsSettingOf,
  COLUMNS_SETTING,
  compareItemsBy,
  defaultWidth,
  DEFAULT_DECIMALS,
  DEFAULT_VISIBLE,
  emptyRules,
  itemMatches,
  type GridArrangement,
} from "./dialogs/arrangement";
import { predefinedKeeps } from "./predefined";
import { useBoqChanges } from "./useBoqChanges";
import { ViewBar } from "./ViewBar";
import "./boq.css";
import { Notices } from "../../lib/ui/Notices";
import { WindowFrame } from "../../lib/ui/WindowFrame";
import { Toolbar } from "../../lib/ui/Toolbar";

// How long the search box waits for the next key before filtering, when
// keys come closer together than this.
const SEARCH_PAUSE_MS = 30;

// A key after a pause filters at once; keys that follow it quickly wait for
// the typing to pause, so a burst of keys filters once at its end. The pause
// counts from the end of the last filtering too: keys typed while it ran
// reach the page together and are a burst. The first key in an empty box
// waits as well: one letter keeps nearly every row, and more keys follow.
function useSettledSearch(value: string, ms: number): string {
  const [settled, setSettled] = useState(value);
  const lastChange = useRef(-Infinity);
  const shown = useRef(value);
  useEffect(() => {
    lastChange.current = performance.now();
    shown.current = settled;
  }, [settled]);
  useEffect(() => {
    const now = performance.now();
    const quiet = now - lastChange.current >= ms && shown.current.trim() !== "";
    lastChange.current = now;
    if (quiet) {
      setSettled(value);
      return;
    }
    const t = setTimeout(() => setSettled(value), ms);
    return () => clearTimeout(t);
  }, [value, ms]);
  return settled;
}

// Opened to import a bill (the command line's "Import BoQ"), the window
// starts on the import.
export const IMPORT_BOQ_INTENT = "import";

export function BoqWindow(props: WindowProps) {
  const shell = useShell();
  const projects = shell.openProjects;
  const [projectId, setProjectId] = useState<number | null>(projects[0]?.id ?? null);
  useEffect(() => {
    if (projectId === null || !projects.some((p) => p.id === projectId)) setProjectId(projects[0]?.id ?? null);
  }, [projects, projectId]);

  if (projects.length === 0)
    return (
      <WindowFrame testId="boq-window" className="boq">
        <p className="aw-empty">
          Open a project first.{" "}
          <button type="button" className="link" onClick={() => shell.openWindow("projects")}>
            Projects (EPS)
          </button>
        </p>
      </WindowFrame>
    );
  return (
    <WindowFrame testId="boq-window" className="boq">
      {projectId !== null && (
        <BoqWorkspace
          key={projectId}
          projectId={projectId}
          canWrite={props.access === "write" && shell.canWrite("boq")}
          importFirst={props.intent === IMPORT_BOQ_INTENT}
          projectPicker={
            projects.length > 1 ? (
              <label className="boq-pick">
                <span>Project</span>
                <select className="input" value={projectId} onChange={(e) => setProjectId(Number(e.target.value))}>
                  {projects.map((p) => (
                    <option key={p.id} value={p.id}>
                      {p.code} – {p.name}
                    </option>
                  ))}
                </select>
              </label>
            ) : null
          }
        />
      )}
    </WindowFrame>
  );
}

// Beside the contract baseline: what the BoQ adds up to now, and the gap.
function BaselineGap(props: { current: string; baseline: string; decimals: number }) {
  return (
    <>
      <span>
        Current BoQ{" "}
        <b className="mono" data-testid="total-current">
          {formatNumber(props.current, props.decimals)}
        </b>
      </span>
      <span>
        Difference{" "}
        <b className="mono" data-testid="total-difference">
          {formatNumber(differenceMoney(props.current, props.baseline), props.decimals)}
        </b>
      </span>
    </>
  );
}

function defaultArrangement(keys: string[], numberUdfs: Set<string>): GridArrangement {
  const visible = new Set(DEFAULT_VISIBLE);
  const order = [...DEFAULT_VISIBLE, ...keys.filter((k) => !visible.has(k))];
  return {
    columns: order.map((key) => ({ key, width: defaultWidth(key, numberUdfs), visible: visible.has(key) })),
    decimals: DEFAULT_DECIMALS,
    group1: null,
    group2: null,
    sort: [],
    filters: emptyRules(),
    predefined: null,
  };
}

type Open =
  | { kind: "find" }
  | { kind: "delete"; ids: number[]; links: string | null }
  | { kind: "moveToBill"; ids: number[] }
  | { kind: "columns" }
  | { kind: "layouts" }
  | { kind: "filters" }
  | { kind: "codes"; ids: number[] }
  | { kind: "import" }
  | { kind: "export" }
  | { kind: "reimport" }
  | null;

function BoqWorkspace(props: { projectId: number; canWrite: boolean; importFirst: boolean; projectPicker: ReactNode }) {
  const { projectId, canWrite } = props;
  const shell = useShell();
  const changes = useBoqChanges(projectId);
  const { view, busy, run: runChange } = changes;
  const [open, setOpen] = useState<Open>(canWrite && props.importFirst ? { kind: "import" } : null);
  // The items an issued certificate counts, for the delete question: such a
  // deletion is refused, and the question says so at once. Every other
  // write that would move an application sent out is asked about on its way
  // (lib/ui/CertifiedChange.tsx).
  const certified = useRef<Set<number>>(new Set());
  const readCertified = useCallback(() => {
    void loadIssuedItems(projectId).then((issued) => {
      certified.current = issued.certified;
    });
  }, [projectId]);
  // Read again on coming back from another window, where an application may
  // have been certified or codes made.
  const { returns } = useWindowShown();
  useEffect(readCertified, [readCertified, returns]);
  const [codeTypes, setCodeTypes] = useState<CodeType[]>([]);
  const [udfs, setUdfs] = useState<Udf[]>([]);
  const [resources, setResources] = useState<Resource[]>([]);
  const [arrangement, setArrangement] = useState<GridArrangement | null>(() => {
    const keys = allColumns([], [], []).map((c) => c.id);
    return arrangementWithColumns(defaultArrangement(keys, new Set()), shell.userSettings[COLUMNS_SETTING], keys);
  });
  // The columns chosen are kept for the next opening, once the choosing pauses.
  const columnsText = arrangement ? columnsSettingOf(arrangement) : null;
  useEffect(() => {
    if (columnsText === null || columnsText === shell.userSettings[COLUMNS_SETTING]) return;
    const t = setTimeout(() => void shell.saveUserSetting(COLUMNS_SETTING, JSON.parse(columnsText)).catch(() => undefined), 500);
    return () => clearTimeout(t);
  }, [columnsText]);
  const [collapsed, setCollapsed] = useState<Set<string>>(new Set());
  const [active, setActive] = useState<ActiveCell | null>(null);
  const [selected, setSelected] = useState<Set<number>>(new Set());
  const [search, setSearch] = useState("");
  // The rows follow the search box once typing pauses, not at every key.
  const searching = useSettledSearch(search, SEARCH_PAUSE_MS);
  const anchor = useRef<string | null>(null);

  useEffect(() => {
    // Lists read back unchanged keep their place, so the rows are not built again.
    const same =
      <T,>(next: T) =>
      (held: T) =>
        JSON.stringify(held) === JSON.stringify(next) ? held : next;
    Promise.all([listCodeTypes({ projectId }), listUdfs({ projectId }), listResources({ projectId })]).then(
      ([c, u, r]) => {
        setCodeTypes(same(c));
        setUdfs(same(u));
        setResources(same(r));
      },
      () => undefined,
    );
  }, [projectId, returns]);

  const columns = useMemo(() => allColumns(codeTypes, udfs, resources), [codeTypes, udfs, resources]);
  const numberUdfs = useMemo(() => new Set(udfs.filter((u) => u.type === "number").map((u) => `udf:${u.id}`)), [udfs]);
  const arr = useMemo(() => {
    const base =
      arrangement ??
      defaultArrangement(
        columns.map((c) => c.id),
        numberUdfs,
      );
    // Columns that arrived after the arrangement was made join it hidden.
    const have = new Set(base.columns.map((c) => c.key));
    const extra = columns.filter((c) => !have.has(c.id)).map((c) => ({ key: c.id, width: defaultWidth(c.id, numberUdfs), visible: false }));
    return extra.length ? { ...base, columns: [...base.columns, ...extra] } : base;
  }, [arrangement, columns, numberUdfs]);
  const byId = useMemo(() => new Map(columns.map((c) => [c.id, c])), [columns]);
  const shown = useMemo(() => arr.columns.filter((c) => c.visible && byId.has(c.key)).map((c) => ({ ...byId.get(c.key)!, width: c.width })), [arr, byId]);

  const codeText = useMemo(() => {
    const m = new Map<string, string>();
    for (const t of codeTypes) for (const v of t.values) m.set(`${t.id}:${v.id}`, v.code);
    return m;
  }, [codeTypes]);

  // The rows last built, with what they were built from: a patched view
  // patches them in place of building them all again.
  const built = useRef<{ view: BoqView; rows: GridRow[]; from: unknown[] } | null>(null);
  const rows: GridRow[] = useMemo(() => {
    if (!view) return [];
    const bills = billLookup(view.bills);
    const tests: ((i: ItemRow) => boolean)[] = [];
    if (arr.predefined) {
      const dups = duplicateIds(view);
      const id = arr.predefined;
      tests.push((i) => predefinedKeeps(id, i, dups));
    }
    if (arr.filters.rules.length) tests.push((i) => itemMatches(i, arr.filters, bills));
    const sort = arr.sort[0] ?? null;
    const opt: RowOptions = {
      collapsed,
      group1: arr.group1,
      group2: arr.group2,
      sort,
      keep: tests.length ? (i) => tests.every((t) => t(i)) : null,
      search: searching,
      compare: sort ? compareItemsBy(sort.key, bills) : undefined,
      groupText: (i, key) => {
        if (key.startsWith("code:")) {
          const v = i.codes[key.slice(5)];
          return v === undefined ? "" : (codeText.get(`${key.slice(5)}:${v}`) ?? (codeTypes.length === 0 ? "" : "A code no longer listed"));
        }
        if (key === "bill") {
          const b = bills.get(i.billId);
          return b ? `${b.no} ${b.name}` : "";
        }
        if (key.startsWith("udf:")) return i.udf[key.slice(4)] ?? "";
        if (key === "basis") return labelOf(VALUATION_BASIS_LABELS, i.basis);
        return (i[key as "section" | "unit"] as string | null) ?? "";
      },
    };
    const from = [arr, collapsed, searching, codeText];
    const last = built.current;
    const step = patchStepOf(view);
    let out: GridRow[] | null = null;
    if (last && step && step.from === last.view && from.every((x, i) => x === last.from[i])) {
      // The predefined filters read the duplicated BOQ IDs, which a patch may change for any item.
      const dupsSame = !arr.predefined || JSON.stringify(step.from.duplicates) === JSON.stringify(view.duplicates);
      if (dupsSame) out = patchRows(last.rows, step, view, opt);
    }
    out ??= buildRows(view, opt);
    forgetPatchStep(view);
    built.current = { view, rows: out, from };
    return out;
  }, [view, arr, collapsed, searching, codeText]);

  useEffect(() => (view ? prepareIndexes(view.items, rows) : undefined), [view, rows]);

  // Items that left the view leave the selection too.
  useEffect(() => {
    if (!view) return;
    setSelected((s) => {
      if (s.size === 0) return s;
      const live = itemPositions(view.items);
      const kept = [...s].filter((id) => live.has(id));
      return kept.length === s.size ? s : new Set(kept);
    });
  }, [view]);

  const dups = useMemo(() => (view ? duplicateIds(view) : new Set<number>()), [view]);
  const rowOf = (key: string | undefined) => (key === undefined ? undefined : rows[rowPositions(rows).get(key) ?? -1]);
  const activeRow = rowOf(active?.row);
  const activeItem = activeRow?.kind === "item" ? activeRow.item : null;
  // The active item's parent as the grid draws it; only such an item can be outdented.
  const activeParent = view && activeItem ? treeParentId(view, activeItem) : null;
  const activeBillId = activeRow?.kind === "item" ? activeRow.item.billId : activeRow?.kind === "bill" ? activeRow.bill.id : (view?.bills[0]?.id ?? null);

  // Why the chosen items cannot be deleted: the certified ones among them,
  // or under a heading among them; null when nothing stands in the way.
  const deleteRefused = (ids: readonly number[]): string | null => {
    if (!view || certified.current.size === 0) return null;
    const at = itemPositions(view.items);
    const picked = ids.flatMap((id) => {
      const it = view.items[at.get(id) ?? -1];
      if (!it) return [];
      // A heading's sub-tree is read only when it is one.
      const under = it.isSummary ? subtreeIds(view, id) : [id];
      const names = under.filter((x) => certified.current.has(x)).map((x) => itemName(view.items[at.get(x) ?? -1] ?? { ref: String(x), description: "" }));
      return [{ name: itemName(it), certified: names, heading: it.isSummary }];
    });
    return deleteRefusal(picked);
  };

  // Answers with the refusal, so that the cell's editor can stay open with it.
  const edit = useCallback(
    (item: ItemRow, field: string, value: string) =>
      new Promise<string | null>((answer) => {
        // A question on the way that is cancelled closes the editor on the value as it was.
        void runChange({
          run: async (version) => ({ kind: "patch", patch: await editBoqCells({ projectId, version, edits: [{ itemId: item.id, field, value }] }) }),
          refused: answer,
        }).then(() => answer(null));
      }),
    [projectId, runChange],
  );
  const undo = useCallback(
    (redo: boolean) => void runChange({ run: async (version) => ({ kind: "patch", patch: await undoBoq({ projectId, version, redo }) }) }),
    [projectId, runChange],
  );

  const focusNew = (before: BoqView | null, now: BoqView) => {
    const old = new Set(before?.items.map((i) => i.id));
    const added = now.items.find((i) => !old.has(i.id));
    if (!added) return;
    setActive({ row: `i${added.id}`, col: shown[0]?.id ?? "ref" });
    setSelected(new Set([added.id]));
    anchor.current = `i${added.id}`;
  };

  const addItem = (sub: boolean) => {
    if (!canWrite || activeBillId === null) return;
    const parent = activeItem;
    if (sub && !parent) return;
    if (sub && parent) setCollapsed((c) => (c.has(`i${parent.id}`) ? new Set([...c].filter((k) => k !== `i${parent.id}`)) : c));
    const item = {
      billId: parent ? parent.billId : activeBillId,
      afterId: sub ? null : (parent?.id ?? null),
      parentId: sub ? parent!.id : activeParent,
      ref: "",
      description: "",
      unit: "",
      qty: "0",
      rate: "0",
      isSummary: false,
    };
    void runChange({ run: async (version) => ({ kind: "view", view: await addBoqItem({ projectId, version, item }) }), after: focusNew });
  };

  const targetIds = () => (selected.size ? [...selected] : activeItem ? [activeItem.id] : []);
  const askDelete = () => {
    const ids = targetIds();
    if (!canWrite || !ids.length) return;
    // The question names the records that link to the items; without the
    // count it still asks.
    const them = ids.length > 1 || (view !== null && hasSubItems(view, ids));
    void countItemLinks({ projectId, ids }).then(
      (links) => setOpen({ kind: "delete", ids, links: itemLinksText(links, them) }),
      () => setOpen({ kind: "delete", ids, links: null }),
    );
  };
  const doDelete = (ids: number[]) => {
    setOpen(null);
    // The active cell moves to the row above the first deleted one.
    const at = rows.findIndex((r) => r.kind === "item" && ids.includes(r.item.id));
    const next = at > 0 ? rows[at - 1].key : null;
    void runChange({
      run: async (version) => ({ kind: "view", view: await deleteBoqItems({ projectId, version, ids }) }),
      after: () => {
        setSelected(new Set());
        if (next) setActive((a) => ({ row: next, col: a?.col ?? "ref" }));
      },
    });
  };
  const move = (direction: number) => {
    const it = activeItem;
    if (canWrite && it) void runChange({ run: async (version) => ({ kind: "view", view: await moveBoqItem({ projectId, version, itemId: it.id, direction }) }) });
  };
  const indent = (on: boolean) => {
    const it = activeItem;
    if (!canWrite || !it || (!on && activeParent === null)) return;
    void runChange({ run: async (version) => ({ kind: "view", view: await indentBoqItem({ projectId, version, itemId: it.id, indent: on }) }) });
  };
  const moveToBill = (ids: number[], billId: number) => {
    setOpen(null);
    void runChange({ run: async (version) => ({ kind: "view", view: await moveBoqItemsToBill({ projectId, version, ids, billId }) }) });
  };
  // The bill all the given items are in, or null when they span several.
  const billOfAll = (ids: number[]): number | null => {
    const bills = new Set(ids.map((id) => view?.items[itemPositions(view.items).get(id) ?? -1]?.billId));
    return bills.size === 1 ? ([...bills][0] ?? null) : null;
  };
  const renumber = () => {
    const billId = activeBillId;
    if (!canWrite || billId === null) return;
    void runChange({ run: async (version) => ({ kind: "view", view: await renumberBill({ projectId, version, billId }) }) });
  };

  // Rows pasted from a spreadsheet go to the end of the active row's bill.
  // The items the grid shows from the active one down, and the shown columns
  // from the active one rightwards: where a paste lands.
  const itemsFromActive = (): ItemRow[] => {
    const at = rows.findIndex((r) => r.key === active?.row);
    return at < 0 ? [] : rows.slice(at).flatMap((r) => (r.kind === "item" ? [r.item] : []));
  };
  const columnsFromActive = () =>
    shown.slice(
      Math.max(
        0,
        shown.findIndex((c) => c.id === active?.col),
      ),
    );

  const paste = (text: string) => {
    if (!canWrite) return;
    if (!activeItem) {
      // On a bill's band every line is a new item of that bill.
      const billId = activeBillId;
      const pasted = pastedRows(text);
      if (billId === null || pasted.length === 0) return;
      void runChange({ run: async (version) => ({ kind: "view", view: await appendBoqRows({ projectId, version, billId, rows: pasted }) }) });
      return;
    }
    const { edits, extra, billId, afterId } = planPaste(parseTsv(text), itemsFromActive(), columnsFromActive());
    // The cells written over and the rows past the bill's last item go in
    // as one change, so that one undo takes back the whole paste.
    if (extra.length && billId !== null)
      void runChange({ run: async (version) => ({ kind: "view", view: await appendBoqRows({ projectId, version, billId, rows: extra, edits, afterId }) }) });
    else if (edits.length) void runChange({ run: async (version) => ({ kind: "patch", patch: await editBoqCells({ projectId, version, edits }) }) });
  };

  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const clipboardWrite = (cut: boolean) => {
    const cells = copyCells(cut);
    if (cells) navigator.clipboard?.writeText(toTsv(cells)).catch(() => shell.notify("The clipboard could not be written."));
  };
  const clipboardPaste = () => {
    navigator.clipboard
      ?.readText()
      .then(paste)
      .catch(() => shell.notify("The clipboard could not be read: paste with Ctrl+V."));
  };
  // The row commands, shared by the toolbar and the right-click menu; an entry
  // without an action is shown disabled.
  const rowCommands = (): MenuItem[] => {
    const write = canWrite || undefined;
    const on = (ok: unknown, fn: () => void) => (ok ? fn : undefined);
    return [
      { label: "Add item", shortcut: "Insert", action: on(write && activeBillId !== null, () => addItem(false)) },
      { label: "Add sub-item", shortcut: "Shift+Insert", action: on(write && activeItem, () => addItem(true)) },
      { label: "Delete", shortcut: "Delete", action: on(write && targetIds().length, askDelete) },
      SEPARATOR,
      { label: "Indent", shortcut: "Alt+→", action: on(write && activeItem, () => indent(true)) },
      { label: "Outdent", shortcut: "Alt+←", action: on(write && activeItem && activeParent !== null, () => indent(false)) },
      { label: "Move up", shortcut: "Alt+↑", action: on(write && activeItem, () => move(-1)) },
      { label: "Move down", shortcut: "Alt+↓", action: on(write && activeItem, () => move(1)) },
      { label: "Move to bill…", action: on(write && targetIds().length, () => setOpen({ kind: "moveToBill", ids: targetIds() })) },
    ];
  };
  const menuItems = (): GridMenuItem[] => {
    const write = canWrite || undefined;
    return [
      { label: "Copy", shortcut: "Ctrl+C", action: () => clipboardWrite(false) },
      { label: "Cut", shortcut: "Ctrl+X", action: write && (() => clipboardWrite(true)) },
      { label: "Paste", shortcut: "Ctrl+V", action: write && clipboardPaste },
      SEPARATOR,
      ...rowCommands(),
    ];
  };
  // The toolbar's actions in the order they give way to the "More" menu: the
  // last first.
  const toolbarItems = (): MenuItem[] => {
    const exportItem: MenuItem = { label: "Export", action: () => setOpen({ kind: "export" }) };
    if (!canWrite) return [exportItem];
    const ids = targetIds();
    return [
      { label: "Undo", shortcut: "Ctrl+Z", action: canUndo && !busy ? () => undo(false) : undefined },
      { label: "Redo", shortcut: "Ctrl+Y", action: canRedo && !busy ? () => undo(true) : undefined },
      SEPARATOR,
      ...rowCommands(),
      SEPARATOR,
      { label: "Renumber bill", shortcut: "Ctrl+Alt+R", action: activeBillId !== null ? renumber : undefined },
      { label: "Find & replace", shortcut: "Ctrl+H", action: () => setOpen({ kind: "find" }) },
      { label: "Assign codes", action: ids.length ? () => setOpen({ kind: "codes", ids }) : undefined },
      SEPARATOR,
      { label: "Import", action: () => setOpen({ kind: "import" }) },
      { label: "Update from workbook", action: () => setOpen({ kind: "reimport" }) },
      exportItem,
    ];
  };

  // Several selected rows copy whole, as shown; otherwise the active cell.
  const copyCells = (cut: boolean): string[][] | null => {
    const picked = selected.size > 1 ? rows.flatMap((r) => (r.kind === "item" && selected.has(r.item.id) ? [r.item] : [])) : activeItem ? [activeItem] : [];
    if (!picked.length) return null;
    const cols = selected.size > 1 ? shown : shown.filter((c) => c.id === active?.col);
    const billText = (i: ItemRow) => {
      const b = view?.bills.find((x) => x.id === i.billId);
      return b ? `${b.no} ${b.name}` : "";
    };
    if (cut && canWrite) {
      const edits = clearEdits(picked, cols);
      if (edits.length) void runChange({ run: async (version) => ({ kind: "patch", patch: await editBoqCells({ projectId, version, edits }) }) });
    }
    return picked.map((i) => cols.map((c) => shownValue(i, c, arr.decimals, billText(i))));
  };

  const canUndo = canWrite && !!view?.canUndo;
  const canRedo = canWrite && !!view?.canRedo;
  const editCommands = useMemo(
    () => (canWrite ? { undo: canUndo ? () => undo(false) : undefined, redo: canRedo ? () => undo(true) : undefined } : null),
    [canWrite, canUndo, canRedo, undo],
  );
  useEditCommands(editCommands);

  const [finding, setFinding] = useState(false);
  const NO_BILL_NAMES = new Map<number, BillRow>();
  // Find next and Replace of the replace dialog: the raw text of the chosen columns.
  const replaceCells = (req: ReplaceRequest): FindCell[] =>
    rows.flatMap((r) =>
      r.kind === "item" && (!req.onlySelected || selected.has(r.item.id))
        ? req.fields.map((f) => ({ row: r.key, col: f, text: cellText(r.item, f, NO_BILL_NAMES) }))
        : [],
    );
  const replaceNext = (req: ReplaceRequest): boolean => {
    const hit = findCellBy(replaceCells(req), (t) => replacedText(t, req) !== null, active, false);
    if (hit) onActive(hit, "none");
    return hit !== null;
  };
  const replaceOne = (req: ReplaceRequest) => {
    const item = activeItem;
    const now = item && active && req.fields.includes(active.col) ? replacedText(cellText(item, active.col, NO_BILL_NAMES), req) : null;
    if (item && active && now !== null) void edit(item, active.col, now);
    replaceNext(req);
  };
  const findNext = (text: string, back: boolean): boolean => {
    const billText = (i: ItemRow) => {
      const b = view?.bills.find((x) => x.id === i.billId);
      return b ? `${b.no} ${b.name}` : "";
    };
    const cells: FindCell[] = rows.flatMap((r) =>
      r.kind === "item" ? shown.map((c) => ({ row: r.key, col: c.id, text: shownValue(r.item, c, arr.decimals, billText(r.item)) })) : [],
    );
    const hit = findCell(cells, text, active, back);
    if (hit) onActive(hit, "none");
    return hit !== null;
  };

  // Keys that work anywhere in the window except inside a text box.
  const onWindowKey = (e: KeyboardEvent<HTMLElement>): boolean => {
    const t = e.target as HTMLElement;
    if (t.closest("input, select, textarea, .dialog")) return false;
    const k = e.key.toLowerCase();
    const ctrl = e.ctrlKey || e.metaKey;
    if (ctrl && !e.altKey && k === "z" && !e.shiftKey) canUndo && undo(false);
    else if (ctrl && !e.altKey && (k === "y" || (k === "z" && e.shiftKey))) canRedo && undo(true);
    else if (ctrl && !e.altKey && k === "h") canWrite && setOpen({ kind: "find" });
    else if (ctrl && !e.altKey && k === "f") setFinding(true);
    else return false;
    e.preventDefault();
    e.stopPropagation();
    return true;
  };

  // Structure keys of the grid.
  const onGridKey = (e: KeyboardEvent<HTMLElement>): boolean => {
    if (onWindowKey(e)) return true;
    if (!canWrite) return false;
    const ctrl = e.ctrlKey || e.metaKey;
    if (e.key === "Insert" && !ctrl && !e.altKey) addItem(e.shiftKey);
    else if (e.key === "Delete" && !ctrl && !e.altKey && !e.shiftKey) askDelete();
    else if (e.altKey && !ctrl && e.key === "ArrowUp") move(-1);
    else if (e.altKey && !ctrl && e.key === "ArrowDown") move(1);
    else if (e.altKey && !ctrl && e.key === "ArrowRight") indent(true);
    else if (e.altKey && !ctrl && e.key === "ArrowLeft") indent(false);
    else if (ctrl && e.altKey && e.key.toLowerCase() === "r") renumber();
    else return false;
    return true;
  };

  const onActive = (cell: ActiveCell, extend: "none" | "range" | "toggle") => {
    setActive(cell);
    const r = rowOf(cell.row);
    if (extend === "toggle" && r?.kind === "item") {
      setSelected((s) => {
        const n = new Set(s);
        if (n.has(r.item.id)) n.delete(r.item.id);
        else n.add(r.item.id);
        return n;
      });
      anchor.current = cell.row;
    } else if (extend === "range" && anchor.current) {
      const a = rowPositions(rows).get(anchor.current) ?? -1;
      const b = rowPositions(rows).get(cell.row) ?? -1;
      const [lo, hi] = a < b ? [a, b] : [b, a];
      const ids = new Set<number>();
      for (let i = Math.max(lo, 0); i <= hi; i++) {
        const x = rows[i];
        if (x.kind === "item") ids.add(x.item.id);
      }
      setSelected(ids);
    } else {
      anchor.current = cell.row;
      setSelected(r?.kind === "item" ? new Set([r.item.id]) : new Set());
    }
  };

  const toggleFold = (key: string) =>
    setCollapsed((c) => {
      const n = new Set(c);
      if (n.has(key)) n.delete(key);
      else n.add(key);
      return n;
    });

  const setWidths = (w: Record<string, number>) =>
    setArrangement({ ...arr, columns: arr.columns.map((c) => (w[c.key] !== undefined ? { ...c, width: Math.max(40, Math.round(w[c.key])) } : c)) });

  return (
    <div className="boq-main" onKeyDown={(e) => onWindowKey(e)}>
      <Toolbar
        label="BOQ actions"
        className="boq-bar"
        start={props.projectPicker}
        items={toolbarItems()}
        end={
          <button
            type="button"
            className="btn btn-quiet"
            onClick={() => {
              void changes.reload();
              readCertified();
            }}
          >
            Reload
          </button>
        }
      />
      {finding && (
        <FindBar
          onFind={findNext}
          onClose={() => {
            setFinding(false);
            document.querySelector<HTMLElement>(".boq-grid")?.focus();
          }}
        />
      )}
      <ViewBar arr={arr} columns={columns} search={search} onSearch={setSearch} onChange={setArrangement} onOpen={(kind) => setOpen({ kind })} />
      {/* A lasting state, not a passing message: it takes its own line above
          the grid, so the grid's header stays in sight. */}
      {view && dups.size > 0 && (
        <Notice tone="warn" testId="boq-dups">
          {Object.keys(view.duplicates).length === 1
            ? "1 BOQ ID is used more than once."
            : `${Object.keys(view.duplicates).length} BOQ IDs are used more than once.`}
        </Notice>
      )}
      <div className="boq-stage">
        <Notices className="boq-notices" error={changes.error} errorId="window-error" info={changes.info} infoId="window-info" />
        {view && view.bills.length === 0 ? (
          <p className="aw-empty">
            This project has no bills yet.{" "}
            <button type="button" className="link" onClick={() => shell.openWindow("bills")}>
              Bills / CBS
            </button>
          </p>
        ) : (
          <BoqGrid
            rows={rows}
            columns={shown}
            decimals={arr.decimals}
            duplicates={dups}
            selected={selected}
            active={active}
            readOnly={!canWrite}
            onActive={onActive}
            onToggle={toggleFold}
            onCommit={edit}
            onWidths={setWidths}
            onKey={onGridKey}
            onPaste={paste}
            onCopy={copyCells}
            onMenu={(x, y) => setMenu({ x, y })}
            sort={arr.sort[0] ?? null}
            onSortClick={(key) => {
              // Ascending, then descending, then back to BoQ order.
              const cur = arr.sort[0];
              const next = cur?.key !== key ? [{ key, desc: false }] : cur.desc ? [] : [{ key, desc: true }];
              setArrangement({ ...arr, sort: next });
            }}
            onPainted={() => performance.mark("boq:painted")}
          />
        )}
      </div>
      {menu && <GridMenu x={menu.x} y={menu.y} items={menuItems()} onClose={() => setMenu(null)} />}
      {view && (
        <div className="boq-totals" data-testid="boq-totals">
          <span>
            Original{" "}
            <b className="mono" data-testid="total-original">
              {formatNumber(view.totals.original, arr.decimals)}
            </b>
            {view.totals.fromBaseline && <span className="muted"> (contract baseline)</span>}
          </span>
          <span>
            Variations <b className="mono">{formatNumber(view.totals.variations, arr.decimals)}</b>
          </span>
          {view.totals.fromBaseline && <BaselineGap current={sumMoney(view.bills.map((b) => b.amount))} baseline={view.totals.original} decimals={arr.decimals} />}
          <span>
            Revised{" "}
            <b className="mono" data-testid="total-revised">
              {formatNumber(view.totals.revised, arr.decimals)}
            </b>{" "}
            {view.currency}
          </span>
          <span className="aw-bar-spacer" />
          <span className="muted">
            {countOf(view.items.length, "item")} · version {view.version}
          </span>
        </div>
      )}
      {open?.kind === "find" && view && (
        <FindReplaceDialog
          selectedCount={selected.size}
          onNext={replaceNext}
          onReplace={replaceOne}
          onClose={() => setOpen(null)}
          onRun={(req) => {
            setOpen(null);
            const itemIds = req.onlySelected ? [...selected] : [];
            void runChange({
              run: async (version) => {
                const r = await findReplaceBoq({
                  projectId,
                  version,
                  request: { find: req.find, replace: req.replace, fields: req.fields, matchCase: req.matchCase, wholeCell: req.wholeCell, itemIds },
                });
                return { kind: "view", view: r.view, note: r.changed === 1 ? "1 cell changed." : `${r.changed} cells changed.` };
              },
            });
          }}
        />
      )}
      {open?.kind === "columns" && (
        <ColumnsDialog
          columns={arr.columns.filter((c) => byId.has(c.key)).map((c) => ({ ...c, label: byId.get(c.key)!.label }))}
          decimals={arr.decimals}
          onClose={() => setOpen(null)}
          onApply={(cols, decimals) => {
            setOpen(null);
            setArrangement({ ...arr, decimals, columns: cols.map(({ key, width, visible }) => ({ key, width, visible })) });
          }}
        />
      )}
      {open?.kind === "layouts" && (
        <LayoutsDialog
          projectId={projectId}
          current={arr}
          numberUdfs={numberUdfs}
          onApply={(a) => {
            setOpen(null);
            setArrangement(a);
          }}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "filters" && (
        <FiltersDialog
          projectId={projectId}
          current={arr.filters}
          fields={columns}
          onApply={(filters) => {
            setOpen(null);
            setArrangement({ ...arr, filters });
          }}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "codes" && view && (
        <AssignCodesDialog
          projectId={projectId}
          version={view.version}
          itemIds={open.ids}
          onPatched={(patch) => {
            setOpen(null);
            void changes.apply({ kind: "patch", patch });
            // New types or values may have been made in the dialog.
            listCodeTypes({ projectId }).then(setCodeTypes, () => undefined);
          }}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "import" && view && (
        <ImportPreviewDialog
          projectId={projectId}
          version={view.version}
          billNos={view.bills.map((b) => b.no)}
          onSaved={(v) => {
            setOpen(null);
            void changes.apply({ kind: "view", view: v });
          }}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "reimport" && view && (
        <ReimportDialog projectId={projectId} version={view.version} onDone={(v) => void changes.apply({ kind: "view", view: v })} onClose={() => setOpen(null)} />
      )}
      {open?.kind === "export" && <ExportBoqDialog projectId={projectId} onClose={() => setOpen(null)} />}
      {open?.kind === "delete" && (
        <ConfirmDelete
          count={open.ids.length}
          withSubItems={view !== null && hasSubItems(view, open.ids)}
          refusal={deleteRefused(open.ids)}
          links={open.links}
          onConfirm={() => doDelete(open.ids)}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "moveToBill" && view && (
        <MoveToBillDialog
          count={open.ids.length}
          bills={view.bills}
          fromBillId={billOfAll(open.ids)}
          onMove={(billId) => moveToBill(open.ids, billId)}
          onClose={() => setOpen(null)}
        />
      )}
      {changes.conflict && <ConflictDialog onLoad={changes.loadNewer} onKeep={() => void changes.keepMine()} />}
    </div>
  );
}
