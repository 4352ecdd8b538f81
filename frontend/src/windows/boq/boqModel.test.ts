import { describe, expect, it, vi } from "vitest";
import type { BillRow, BoqPatch, BoqView, ItemRow } from "../../generated/bindings";
import { onlySelectedLabel, replacedText } from "./BoqDialogs";
import {
  adoptView,
  buildRows,
  itemLinksText,
  compareText,
  mergePatch,
  patchRows,
  patchStepOf,
  prepareIndexes,
  searchMatcher,
  subtreeIds,
  hasSubItems,
  treeParentId,
  indentParent,
  type RowOptions,
} from "./boqModel";
import { rowPositions, type GridRow } from "../../lib/grid/gridModel";

function bill(id: number, no: string): BillRow {
  return { id, no, name: `Bill ${no}`, kind: "measured", pay: null, methodOfMeasurement: "", notes: "", sort: id, amount: "0.00", items: 0, rule: null };
}

function item(id: number, billId: number, parentId: number | null, extra: Partial<ItemRow> = {}): ItemRow {
  return {
    id,
    billId,
    parentId,
    section: "",
    ref: `R${id}`,
    description: `Item ${id}`,
    unit: "m",
    qty: "1",
    rate: "1",
    amount: "1.00",
    budget: null,
    basis: null,
    feePct: null,
    variationId: null,
    resourceId: null,
    activityCode: "",
    remarks: "",
    sort: id * 10,
    isSummary: false,
    codes: {},
    udf: {},
    ...extra,
  };
}

function view(items: ItemRow[], bills = [bill(1, "1"), bill(2, "2")]): BoqView {
  return {
    projectId: 1,
    version: 4,
    currency: "SAR",
    bills,
    items,
    totals: { original: "0.00", variations: "0.00", revised: "0.00", fromBaseline: false },
    duplicates: {},
    canUndo: false,
    canRedo: false,
  };
}

const plain: RowOptions = { collapsed: new Set(), group1: null, group2: null, sort: null, keep: null };
const shape = (rows: GridRow[]) =>
  rows.map((r) => (r.kind === "item" ? `${"  ".repeat(r.depth)}${r.item.id}` : r.kind === "bill" ? `B${r.bill.id}` : `G${r.level}:${r.label}(${r.count})`));

describe("mergePatch", () => {
  it("replaces held items in place, drops removed ones, ignores unknown ones and takes the project-wide parts", () => {
    const v = view([item(1, 1, null), item(2, 1, 1), item(3, 1, null)]);
    const patch: BoqPatch = {
      version: 5,
      items: [item(2, 1, 1, { qty: "7" }), item(9, 1, null)],
      removed: [3, 3, 42],
      bills: [bill(1, "1")],
      totals: { original: "9.00", variations: "0.00", revised: "9.00", fromBaseline: false },
      duplicates: { R1: [1, 2] },
      canUndo: true,
      canRedo: false,
      reload: false,
    };
    const m = mergePatch(v, patch);
    expect(m.items.map((i) => [i.id, i.qty])).toEqual([
      [1, "1"],
      [2, "7"],
    ]);
    expect([m.version, m.bills.length, m.totals.original, m.duplicates, m.canUndo, m.currency]).toEqual([5, 1, "9.00", { R1: [1, 2] }, true, "SAR"]);
  });
});

describe("buildRows", () => {
  // Bill 1: A(1) with A1(2), A2(4); B(3); a sub-item added later at the end (5, under 1).
  const items = [item(1, 1, null, { isSummary: true }), item(2, 1, 1), item(3, 1, null, { ref: "10" }), item(4, 1, 1), item(5, 1, 1), item(6, 2, null)];

  it("draws each bill's tree from the flat order, sub-items under their parent in sequence", () => {
    expect(shape(buildRows(view(items), plain))).toEqual(["B1", "1", "  2", "  4", "  5", "3", "B2", "6"]);
  });

  it("treats a parent of another bill, a missing parent and a loop of parents as top level", () => {
    const odd = [item(1, 1, 6), item(2, 1, 99), item(3, 1, 4), item(4, 1, 3), item(6, 2, null)];
    const s = shape(buildRows(view(odd), plain));
    expect(s.slice(0, 3)).toEqual(["B1", "1", "2"]);
    expect(s.filter((x) => x.trim() === "3" || x.trim() === "4")).toHaveLength(2);
  });

  // The view lists parents first; an item listed before its parent (or a
  // loop reached from a top-level item) must still hang where its link says.
  it.each([
    ["a sub-item listed before its parent", [item(2, 1, 1), item(1, 1, null), item(3, 1, 1)], ["B1", "1", "  2", "  3", "B2"]],
    ["a chain listed backwards", [item(3, 1, 2), item(2, 1, 1), item(1, 1, null)], ["B1", "1", "  2", "    3", "B2"]],
    [
      "levels left several at a time, and a parent met again after its sub-tree",
      [item(1, 1, null), item(2, 1, 1), item(3, 1, 2), item(4, 1, 1), item(5, 1, 4), item(6, 1, 2)],
      ["B1", "1", "  2", "    3", "    6", "  4", "    5", "B2"],
    ],
    ["a parent of another bill just above", [item(1, 1, null), item(2, 2, 1), item(3, 2, 1), item(4, 2, 2)], ["B1", "1", "B2", "2", "  4", "3"]],
    ["a loop of parent links, shown at the top level", [item(1, 1, null), item(2, 1, 3), item(3, 1, 2)], ["B1", "1", "2", "  3", "B2"]],
  ])("draws the tree whatever the order of the view: %s", (_, list, want) => {
    expect(shape(buildRows(view(list), plain))).toEqual(want);
  });

  it("finds parents far up a deep chain", () => {
    const chain = Array.from({ length: 100 }, (_, k) => item(k + 1, 1, k === 0 ? null : k));
    const want = ["B1", ...chain.map((_, k) => `${"  ".repeat(k)}${k + 1}`), `${"  ".repeat(100)}102`, "  101", "B2"];
    expect(shape(buildRows(view([...chain, item(101, 1, 1), item(102, 1, 100)]), plain))).toEqual(want);
  });

  it.each([
    ["a live parent of the same bill", item(2, 1, 1), 1],
    ["no parent", item(2, 1, null), null],
    ["a parent in another bill", item(2, 1, 6), null],
    ["a parent that is not in the view", item(2, 1, 99), null],
    ["itself as parent", item(2, 1, 2), null],
  ])("gives the tree parent of an item with %s", (_, it2, want) => {
    expect(treeParentId(view([item(1, 1, null), it2, item(6, 2, null)]), it2)).toBe(want);
  });

  it.each([
    ["the item just above at its level", item(3, 1, null), 2],
    ["the item above under the same parent, not the parent", item(5, 1, 2), 4],
    ["none for the first item of its level", item(4, 1, 2), null],
    ["none from another bill", item(6, 2, null), null],
  ])("indents under %s", (_, target, want) => {
    const items = [item(1, 1, null), item(2, 1, null), item(4, 1, 2), item(5, 1, 2), item(3, 1, null), item(6, 2, null)];
    expect(indentParent(items, target)?.id ?? null).toBe(want);
  });

  it("folds bills and summary items", () => {
    const rows = buildRows(view(items), { ...plain, collapsed: new Set(["i1", "b2"]) });
    expect(shape(rows)).toEqual(["B1", "1", "3", "B2"]);
  });

  it("sorts siblings only, keeping sub-items under their summary", () => {
    const rows = buildRows(view(items), { ...plain, sort: { key: "ref", desc: true } });
    // R1 vs 10: digits order by value, so "R1" > "10" alphabetically by letters first.
    expect(shape(rows)).toEqual(["B1", "1", "  5", "  4", "  2", "3", "B2", "6"]);
  });

  it("keeps the summaries above every item that passes a filter", () => {
    const rows = buildRows(view(items), { ...plain, keep: (i) => i.id === 4 });
    expect(shape(rows)).toEqual(["B1", "1", "  4", "B2"]);
  });

  it("groups on two levels with counts and amounts of non-summary items", () => {
    const g = [
      item(1, 1, null, { unit: "m", section: "A", amount: "2.50" }),
      item(2, 1, null, { unit: "m", section: "B", amount: "1.25" }),
      item(3, 2, null, { unit: "kg", section: "A" }),
      item(4, 1, null, { unit: "m", section: "A", isSummary: true, amount: "9.00" }),
    ];
    const rows = buildRows(view(g), { ...plain, group1: "unit", group2: "section" });
    expect(shape(rows)).toEqual(["G0:kg(1)", "G1:A(1)", "3", "G0:m(3)", "G1:A(2)", "1", "4", "G1:B(1)", "2"]);
    expect(rows.filter((r) => r.kind === "group").map((r) => (r.kind === "group" ? r.amount : ""))).toEqual(["1.00", "1.00", "3.75", "2.50", "1.25"]);
  });
});

describe("rows drawn again", () => {
  it("match rows drawn from a copy of the view, and reuse the rows of items that did not change", () => {
    const v = view([item(1, 1, null, { isSummary: true }), item(2, 1, 1, { unit: "kg" }), item(3, 1, 1), item(4, 1, null, { ref: "A" }), item(5, 2, null)]);
    const arrangements: RowOptions[] = [
      plain,
      { ...plain, collapsed: new Set(["i1"]) },
      { ...plain, keep: (i) => i.unit === "kg" },
      { ...plain, sort: { key: "ref", desc: true } },
      { ...plain, group1: "unit" },
      plain,
    ];
    for (const opt of arrangements) expect(buildRows(v, opt)).toEqual(buildRows(structuredClone(v), opt));
    const first = buildRows(v, plain);
    const again = buildRows(v, plain);
    again.forEach((r, k) => expect(r).toBe(r.kind === "item" ? first[k] : r));
    const moved = mergePatch(v, { ...v, items: [item(3, 1, null), item(4, 1, null, { ref: "A", description: "New" })], removed: [], reload: false });
    const after = buildRows(moved, plain);
    expect(after).toEqual(buildRows(structuredClone(moved), plain));
    expect(after.find((r) => r.key === "i3")).toMatchObject({ depth: 0, item: { parentId: null } });
    expect(after.find((r) => r.key === "i4")).toMatchObject({ item: { description: "New" } });
    expect(after.find((r) => r.key === "i5")).toBe(first.find((r) => r.key === "i5"));
    for (const key of ["i3", "i4", "b2"]) expect(rows(after, key)).toBe(after.findIndex((r) => r.key === key));
  });
});

const rows = (list: GridRow[], key: string) => rowPositions(list).get(key);

describe("positions", () => {
  // Ids far apart (or below zero) are kept in a map, close ones in an array:
  // both must find every row and nothing else.
  it.each([
    ["close ids", [1, 2, 3]],
    ["ids far apart", [7, 5_000_000, 12]],
    ["an id below zero", [-4, 2, 3]],
  ])("finds item and band rows by key with %s", (_, [a, b, c]) => {
    const v = view([item(a, 1, null, { isSummary: true }), item(b, 1, a), item(c, 2, null)]);
    const rows = buildRows(v, plain);
    expect(shape(rows)).toEqual(["B1", `${a}`, `  ${b}`, "B2", `${c}`]);
    const at = rowPositions(rows);
    rows.forEach((r, k) => expect(at.get(r.key)).toBe(k));
    for (const stray of ["i99", "i", `i${a}x`, `i0${b}`, "b9", "x1"]) expect(at.get(stray)).toBeUndefined();
  });
});

describe("patchRows", () => {
  // Bill 1: summary 1 over 2 and 4, then 3; bill 2: 6 under summary 5.
  const base = () =>
    view([
      item(1, 1, null, { isSummary: true, amount: "2.00", unit: "m" }),
      item(2, 1, 1, { unit: "m", amount: "1.00" }),
      item(3, 1, null, { ref: "10", unit: "kg" }),
      item(4, 1, 1, { unit: "m", description: "Rock" }),
      item(5, 2, null, { isSummary: true, unit: "nr" }),
      item(6, 2, 5, { unit: "nr" }),
    ]);
  const patchOf = (items: ItemRow[], bills = [bill(1, "1"), bill(2, "2")]): BoqPatch => ({
    version: 5,
    items,
    removed: [],
    bills,
    totals: { original: "0.00", variations: "0.00", revised: "0.00", fromBaseline: false },
    duplicates: {},
    canUndo: true,
    canRedo: false,
    reload: false,
  });
  const grouped = { ...plain, group1: "unit", group2: "section" };

  // The patch path must give the rows a full build would, or give way to it.
  it.each([
    ["no arrangement", plain, [item(2, 1, 1, { qty: "9", amount: "9.00", unit: "m" }), item(1, 1, null, { isSummary: true, amount: "10.00", unit: "m" })], true],
    ["a folded summary", { ...plain, collapsed: new Set(["i1"]) }, [item(2, 1, 1, { amount: "3.00", unit: "m" })], true],
    ["a sort the edit does not move", { ...plain, sort: { key: "ref", desc: false } }, [item(2, 1, 1, { qty: "4", unit: "m" })], true],
    ["a sort the edit moves", { ...plain, sort: { key: "ref", desc: false } }, [item(2, 1, 1, { ref: "A0", unit: "m" })], false],
    ["a filter the edit keeps passing", { ...plain, keep: (i: ItemRow) => i.unit === "m" }, [item(2, 1, 1, { qty: "5", unit: "m" })], true],
    ["a filter the edit stops passing", { ...plain, keep: (i: ItemRow) => i.unit === "m" }, [item(2, 1, 1, { unit: "kg" })], false],
    ["a search the edit starts to pass", { ...plain, keep: searchMatcher("rock") }, [item(2, 1, 1, { unit: "m", remarks: "ROCK" })], false],
    ["the search box the edit starts to pass", { ...plain, search: "rock" }, [item(2, 1, 1, { unit: "m", remarks: "ROCK" })], false],
    ["the search box the edit keeps passing", { ...plain, search: "item" }, [item(2, 1, 1, { unit: "m", qty: "6" })], true],
    ["groups whose totals change", grouped, [item(2, 1, 1, { unit: "m", amount: "7.50" })], true],
    ["groups the edit moves between", grouped, [item(2, 1, 1, { unit: "kg" })], false],
    ["a new parent", plain, [item(3, 1, 1, { ref: "10", unit: "kg" })], false],
    ["an item turned summary", plain, [item(3, 1, null, { ref: "10", unit: "kg", isSummary: true })], false],
  ] as [string, RowOptions, ItemRow[], boolean][])("with %s", (_, opt, changed, patched) => {
    const before = base();
    const rows = buildRows(before, opt);
    const after = mergePatch(before, patchOf(changed, [bill(1, "1"), { ...bill(2, "2"), amount: "4.00" }]));
    const step = patchStepOf(after)!;
    expect(step.from).toBe(before);
    const got = patchRows(rows, step, after, opt);
    expect(got !== null).toBe(patched);
    if (!got) return;
    expect(got).toEqual(buildRows(after, opt));
    // Rows the patch did not touch keep their identity, so their components are not drawn again.
    const touched = new Set(changed.map((i) => `i${i.id}`));
    got.forEach((r, k) => {
      if (r.kind === "item" && !touched.has(r.key)) expect(r).toBe(rows[k]);
    });
    if (!opt.group1) expect(got.find((r) => r.key === "b2")).toMatchObject({ bill: { amount: "4.00" } });
  });

  it("gives way when the bills change and records no step for removals", () => {
    const before = base();
    const rows = buildRows(before, plain);
    const fewer = mergePatch(before, patchOf([], [bill(1, "1")]));
    expect(patchRows(rows, patchStepOf(fewer)!, fewer, plain)).toBeNull();
    expect(patchStepOf(mergePatch(before, { ...patchOf([]), removed: [6] }))).toBeUndefined();
  });
});

describe("adoptView", () => {
  // Bill 1: summary 1 over 2 and 4, then 3; bill 2: 5.
  const held = () =>
    view([
      item(1, 1, null, { isSummary: true, amount: "2.00" }),
      item(2, 1, 1, { codes: { "7": 70 }, udf: { "3": "x" } }),
      item(3, 1, null),
      item(4, 1, 1),
      item(5, 2, null),
    ]);
  const edited = (v: BoqView, id: number, extra: Partial<ItemRow>) => v.items.map((i) => (i.id === id ? { ...i, ...extra } : { ...i }));
  const grouped = { ...plain, group1: "unit", group2: null };

  // Taken against the held view, the answer must give what building it fresh
  // gives; items alike in every field keep the held objects.
  it.each([
    ["the same items", (v: BoqView) => v.items.map((i) => ({ ...i })), true],
    ["a new description", (v: BoqView) => edited(v, 2, { description: "Changed" }), true],
    ["a new amount under groups", (v: BoqView) => edited(v, 3, { amount: "5.00", unit: "kg" }), true],
    ["a changed code value", (v: BoqView) => edited(v, 2, { codes: { "7": 71 } }), true],
    ["a code taken off", (v: BoqView) => edited(v, 2, { codes: {} }), true],
    ["a UDF value added", (v: BoqView) => edited(v, 2, { udf: { "3": "x", "4": "y" } }), true],
    ["an item moved to another parent", (v: BoqView) => edited(v, 3, { parentId: 1 }), false],
    ["an item turned summary", (v: BoqView) => edited(v, 3, { isSummary: true }), false],
    ["a removed item", (v: BoqView) => v.items.filter((i) => i.id !== 4).map((i) => ({ ...i })), false],
    ["an added item", (v: BoqView) => [...v.items.map((i) => ({ ...i })), item(6, 2, 5)], false],
    ["two items swapped", (v: BoqView) => [v.items[0], v.items[3], v.items[2], v.items[1], v.items[4]].map((i) => ({ ...i })), false],
  ] as [string, (v: BoqView) => ItemRow[], boolean][])("with %s", (_, answer, inPlace) => {
    for (const opt of [plain, grouped]) {
      const before = held();
      const rows = buildRows(before, opt);
      const fresh = { ...view(answer(before), [bill(1, "1"), { ...bill(2, "2"), amount: "9.00" }]), version: 5 };
      const got = adoptView(before, fresh);
      expect(got).toEqual(fresh);
      const heldById = new Map(before.items.map((i) => [i.id, i]));
      got.items.forEach((i, k) => {
        const old = heldById.get(i.id);
        expect(i).toBe(old && JSON.stringify(old) === JSON.stringify(fresh.items[k]) ? old : fresh.items[k]);
      });
      expect(got.bills[0]).toBe(before.bills[0]);
      expect(got.bills[1]).toBe(fresh.bills[1]);
      const step = patchStepOf(got);
      expect(step !== undefined).toBe(inPlace);
      const made = step ? patchRows(rows, step, got, opt) : null;
      expect(made ?? buildRows(got, opt)).toEqual(buildRows(fresh, opt));
    }
  });

  it("takes a first view as it comes", () => {
    const v = held();
    expect(adoptView(null, v)).toBe(v);
  });
});

describe("search in the rows", () => {
  // A summary whose own text does not match stays in view over a matching sub-item.
  const items = () => [
    item(1, 1, null, { isSummary: true, description: "Earthworks" }),
    item(2, 1, 1, { description: "Cover slab" }),
    item(3, 1, 1, { description: "Copper pipe" }),
    item(4, 1, null, { description: "Steel", remarks: "cone" }),
    item(5, 2, null, { description: "Corner bead", unit: "nr" }),
  ];
  const patchOf = (changed: ItemRow[], removed: number[] = []): BoqPatch => ({
    version: 5,
    items: changed,
    removed,
    bills: [bill(1, "1"), bill(2, "2")],
    totals: { original: "0.00", variations: "0.00", revised: "0.00", fromBaseline: false },
    duplicates: {},
    canUndo: true,
    canRedo: false,
    reload: false,
  });

  // Each search after the first must give what the same words give on a
  // view never searched, as the item-by-item matcher reads them.
  it.each([
    ["typing on", ["co", "con"], null, plain],
    ["typing before the words", ["on", "con", "econ"], null, plain],
    ["deleting letters", ["con", "co", "c"], null, plain],
    ["letter case and spaces", ["co", " CON "], null, plain],
    ["clearing the box", ["con", "", "co"], null, plain],
    ["with a filter besides", ["co", "cop"], null, { ...plain, keep: (i: ItemRow) => i.unit === "m" }],
    ["an edit in between that starts to match", ["co", "con"], patchOf([item(3, 1, 1, { description: "Conduit" })]), plain],
    ["an edit in between that stops matching", ["co", "con"], patchOf([item(4, 1, null, { description: "Steel" })]), plain],
    ["an item removed in between", ["co", "con"], patchOf([], [4]), plain],
  ] as [string, string[], BoqPatch | null, RowOptions][])("%s gives the rows a fresh search gives", (_, searches, patch, opt) => {
    let v = view(items());
    for (const [k, search] of searches.entries()) {
      if (k === searches.length - 1 && patch) v = mergePatch(v, patch);
      const got = buildRows(v, { ...opt, search });
      const fresh = view(v.items.map((i) => ({ ...i })));
      const matcher = searchMatcher(search);
      const want = buildRows(fresh, { ...opt, keep: matcher && opt.keep ? (i) => matcher(i) && opt.keep!(i) : (matcher ?? opt.keep) });
      expect([search, shape(got)]).toEqual([search, shape(want)]);
    }
  });

  it("finds the texts of items a patch changed after a search", () => {
    const v = view(items());
    expect(shape(buildRows(v, { ...plain, search: "copper" }))).toEqual(["B1", "1", "  3", "B2"]);
    const after = mergePatch(v, patchOf([item(3, 1, 1, { description: "Brass pipe" }), item(2, 1, 1, { description: "Copper cover" })]));
    expect(shape(buildRows(after, { ...plain, search: "copper" }))).toEqual(["B1", "1", "  2", "B2"]);
  });

  // The texts and indexes made while the page is idle serve the views that
  // follow, but never an item's text from before its change.
  it("finds what edits and undos changed once the idle work has prepared the view", () => {
    const waiting: (() => void)[] = [];
    vi.stubGlobal("requestIdleCallback", (fn: (d: IdleDeadline) => void) => waiting.push(() => fn({ didTimeout: false, timeRemaining: () => 50 })));
    vi.stubGlobal("cancelIdleCallback", () => undefined);
    try {
      const idle = (v: BoqView, rows: GridRow[]) => {
        prepareIndexes(v.items, rows);
        while (waiting.length) waiting.shift()!();
      };
      const v = view(items());
      idle(v, buildRows(v, plain));
      const edited = mergePatch(v, patchOf([item(3, 1, 1, { description: "Brass pipe" }), item(5, 2, null, { description: "Copper bead", unit: "nr" })]));
      const rows = buildRows(edited, plain);
      expect(rows.find((r) => r.key === "i5")).toMatchObject({ item: { description: "Copper bead" } });
      idle(edited, rows);
      expect(shape(buildRows(edited, { ...plain, search: "copper" }))).toEqual(["B1", "B2", "5"]);
      expect(shape(buildRows(edited, { ...plain, search: "brass" }))).toEqual(["B1", "1", "  3", "B2"]);
      const undone = mergePatch(edited, patchOf([item(3, 1, 1, { description: "Copper pipe" }), item(5, 2, null, { description: "Corner bead", unit: "nr" })]));
      expect(shape(buildRows(undone, { ...plain, search: "copper" }))).toEqual(["B1", "1", "  3", "B2"]);
      expect(shape(buildRows(undone, { ...plain, search: "brass" }))).toEqual(["B1", "B2"]);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

describe("searchMatcher", () => {
  it.each([
    ["rock", true],
    ["  ROCK ", true],
    ["m3", true],
    ["ck\nm3", false],
    ["grade", false],
  ])("%j against an item's text columns", (text, want) => {
    const i = item(1, 1, null, { description: "Rock", unit: "M3", ref: "A-1" });
    expect(searchMatcher(text)!(i)).toBe(want);
  });
});

describe("ordering and formatting", () => {
  it("orders text without regard to case or accents and by the value of digit runs", () => {
    expect(["item 10", "Item 9", "éclair", "Eclair"].sort(compareText)).toEqual(["éclair", "Eclair", "Item 9", "item 10"]);
  });

  it("lists an item's sub-tree, itself first", () => {
    const v = view([item(1, 1, null), item(2, 1, 1), item(3, 1, 2), item(4, 1, null)]);
    expect(subtreeIds(v, 1)).toEqual([1, 2, 3]);
  });

  it("tells whether items to delete have sub-items", () => {
    // 2 is under 1; 5 names itself as its parent and has none.
    const v = view([item(1, 1, null), item(2, 1, 1), item(4, 1, null), item(5, 1, 5)]);
    expect([[1], [2], [4], [5], [4, 5], [4, 1]].map((ids) => hasSubItems(v, ids))).toEqual([true, false, false, false, false, true]);
  });
});

describe("pastedRows", () => {
  it("reads tab-separated lines in grid order and skips blank ones", async () => {
    const { pastedRows } = await import("./boqModel");
    const rows = pastedRows("1.1\tConcrete\tm3\t12.5\t300\tGrade 40\r\n\r\n1.2\tRebar\n");
    expect(rows.map((r) => [r.ref, r.description, r.unit, r.qty, r.rate, r.remarks])).toEqual([
      ["1.1", "Concrete", "m3", "12.5", "300", "Grade 40"],
      ["1.2", "Rebar", "", "0", "0", ""],
    ]);
  });
});

describe("replacedText", () => {
  const r = (find: string, replace: string, matchCase = false, wholeCell = false) => ({ find, replace, matchCase, wholeCell });
  it.each([
    ["Rock and rock", r("rock", "stone"), "stone and stone"],
    ["Rock and rock", r("rock", "stone", true), "Rock and stone"],
    ["Rock", r("rock", "Stone", false, true), "Stone"],
    ["Rock breaking", r("rock", "Stone", false, true), null],
    ["1+1 (net)", r("(net)", "$&"), "1+1 $&"],
    ["Backfill", r("rock", "stone"), null],
  ] as [string, ReturnType<typeof r>, string | null][])("%j with %j", (text, req, out) => {
    expect(replacedText(text, req)).toBe(out);
  });

  it("offers the selection in the singular for one item", () => {
    expect([1, 3].map(onlySelectedLabel)).toEqual(["Only the selected item", "Only the 3 selected items"]);
  });
});

describe("the records the delete question names", () => {
  const none = {
    expenses: 0,
    inspectionRequests: 0,
    measurementSheets: 0,
    positions: 0,
    milestones: 0,
    engineeringStages: 0,
    subcontractLines: 0,
    rateAnalyses: 0,
    quotationLines: 0,
    sumInstructions: 0,
    variationLines: 0,
    variationItems: 0,
    timeDistribution: 0,
  };
  it.each([
    ["none", none, false, null],
    ["one record", { ...none, expenses: 1 }, false, "1 expense refers to it, and will show it as deleted."],
    ["two kinds", { ...none, expenses: 2, inspectionRequests: 1 }, false, "2 expenses and 1 inspection request refer to it, and will show it as deleted."],
    [
      "every kind, of several items",
      {
        expenses: 1,
        inspectionRequests: 2,
        measurementSheets: 1,
        positions: 3,
        milestones: 2,
        engineeringStages: 1,
        subcontractLines: 2,
        rateAnalyses: 1,
        quotationLines: 1,
        sumInstructions: 2,
        variationLines: 1,
        variationItems: 1,
        timeDistribution: 2,
      },
      true,
      "1 expense, 2 inspection requests, 1 measurement sheet, 3 manpower positions, 2 milestones, 1 engineering stage, " +
        "2 subcontract lines, 1 rate analysis, 1 quotation line, 2 sum instructions, 1 variation line, 1 approved variation line and 2 time distributions refer to them, and will show them as deleted.",
    ],
    ["a sum instruction alone", { ...none, sumInstructions: 1 }, false, "1 sum instruction refers to it, and will show it as deleted."],
    ["two of one kind", { ...none, measurementSheets: 2 }, false, "2 measurement sheets refer to it, and will show it as deleted."],
    ["a milestone alone", { ...none, milestones: 1 }, false, "1 milestone refers to it, and will show it as deleted."],
  ])("%s", (_, links, them, text) => {
    expect(itemLinksText(links, them)).toBe(text);
  });
});
