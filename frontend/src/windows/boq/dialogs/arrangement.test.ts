import { describe, expect, it } from "vitest";
import type { BillRow, ItemRow } from "../../../generated/bindings";
import {
  arrangementFromLayout,
  arrangementToLayoutTexts,
  arrangementWithColumns,
  columnsSettingOf,
  billLookup,
  compareItemsBy,
  emptyRules,
  itemMatches,
  rulesFromJson,
  rulesToJson,
  withAncestors,
  type FilterRules,
  type GridArrangement,
} from "./arrangement";

function item(over: Partial<ItemRow> = {}): ItemRow {
  return {
    id: 1,
    billId: 10,
    parentId: null,
    section: "",
    ref: "A1",
    description: "Excavation in rock",
    unit: "m3",
    qty: "12.5",
    rate: "40",
    amount: "500.00",
    budget: null,
    basis: null,
    feePct: "5",
    variationId: null,
    resourceId: 7,
    activityCode: "",
    remarks: "",
    sort: 0,
    isSummary: false,
    codes: {},
    udf: {},
    ...over,
  };
}

const bills = billLookup([{ id: 10, no: "2", name: "Substructure" } as BillRow]);

function one(field: string, op: string, value: string): FilterRules {
  return { match: "all", rules: [{ field, op, value }] };
}

describe("a single rule", () => {
  const cases: [string, Partial<ItemRow>, string, string, string, boolean][] = [
    // [case, item, field, op, value, holds]
    ["contains ignores case", {}, "description", "contains", "ROCK", true],
    ["contains misses", {}, "description", "contains", "clay", false],
    ["empty on blank text", { remarks: "  " }, "remarks", "empty", "x", true],
    ["notEmpty on blank text", { remarks: " \t" }, "remarks", "notEmpty", "", false],
    ["empty budget when none", { budget: null }, "budget", "empty", "", true],
    ["qty compared as decimal, not text", { qty: "12.5" }, "qty", ">", "9", true],
    ["qty equal with trailing zeros", { qty: "12.5" }, "qty", "=", "12.50", true],
    ["value trimmed before number test", { qty: "12.5" }, "qty", "=", " 12.5 ", true],
    ["negative decimal", { amount: "-3.00" }, "amount", "<", "-2.5", true],
    ["empty budget counts as zero", { budget: null }, "budget", "=", "0", true],
    ["budget above", { budget: "100.00" }, "budget", ">=", "100", true],
    ["non-number value compares as text", { qty: "12.5" }, "qty", ">", "abc", false],
    ["text compare blind to case", { unit: "M3" }, "unit", "=", "m3", true],
    ["text compare blind to accents", { description: "Béton" }, "description", "=", "beton", true],
    ["text order is not numeric", { ref: "10" }, "ref", "<", "9", true],
    ["is not", { unit: "m2" }, "unit", "!=", "m3", true],
    ["less or equal on equal text", { unit: "m3" }, "unit", "<=", "M3", true],
    ["udf compared as decimal", { udf: { "4": "100" } }, "udf:4", ">", "20", true],
    ["missing udf is empty and counts as zero", {}, "udf:4", "<", "1", true],
    ["udf text value compares as text", { udf: { "4": "abc" } }, "udf:4", "=", "ABC", true],
    ["code reads the value id", { codes: { "3": 42 } }, "code:3", "=", "42", true],
    ["missing code is empty", {}, "code:3", "empty", "", true],
    ["bill reads number and name", {}, "bill", "=", "2 substructure", true],
    ["unknown bill is empty", { billId: 99 }, "bill", "empty", "", true],
    ["feePct reads nothing", { feePct: "5" }, "feePct", "empty", "", true],
    ["resourceId reads nothing", { resourceId: 7 }, "resourceId", "empty", "", true],
    ["unknown op never holds", {}, "description", "like", "rock", false],
    ["ref is not a decimal field", { ref: "10" }, "ref", ">", "9", false],
  ];
  it.each(cases)("%s", (_name, over, field, op, value, holds) => {
    expect(itemMatches(item(over), one(field, op, value), bills)).toBe(holds);
  });
});

describe("match over several rules", () => {
  const yes = { field: "unit", op: "=", value: "m3" };
  const no = { field: "unit", op: "=", value: "nr" };
  const cases: [string, string, (typeof yes)[], boolean][] = [
    ["no rules: not applied", "all", [], true],
    ["all: every rule holds", "all", [yes, yes], true],
    ["all: one fails", "all", [yes, no], false],
    ["any: one holds", "any", [no, yes], true],
    ["any: none holds", "any", [no, no], false],
    ["other match reads as any", "whatever", [no, yes], true],
  ];
  it.each(cases)("%s", (_name, match, rules, holds) => {
    expect(itemMatches(item(), { match, rules }, bills)).toBe(holds);
  });
});

describe("rules text", () => {
  it("is written compactly with members in fixed order", () => {
    const r = { rules: [{ value: "x", op: "contains", field: "ref" }], match: "any" } as FilterRules;
    expect(rulesToJson(r)).toBe('{"match":"any","rules":[{"field":"ref","op":"contains","value":"x"}]}');
  });

  const reads: [string, string, FilterRules | null][] = [
    ["not JSON", "{", null],
    ["not an object", "[]", null],
    ["no rules member", '{"match":"all"}', null],
    ["rules not an array", '{"rules":{}}', null],
    ["missing match reads as all", '{"rules":[]}', { match: "all", rules: [] }],
    [
      "odd elements dropped, odd members emptied",
      '{"match":"any","rules":[1,null,{"field":"ref","op":5}]}',
      { match: "any", rules: [{ field: "ref", op: "", value: "" }] },
    ],
  ];
  it.each(reads)("reads %s", (_name, text, want) => {
    expect(rulesFromJson(text)).toEqual(want);
  });
});

describe("layout texts", () => {
  const arrangement: GridArrangement = {
    columns: [
      { key: "ref", width: 90, visible: true },
      { key: "udf:4", width: 150, visible: true },
      { key: "remarks", width: 220, visible: false },
    ],
    decimals: 3,
    group1: "bill",
    group2: "code:2",
    sort: [{ key: "qty", desc: true }],
    filters: one("unit", "=", "m3"),
    predefined: "dq-zero-qty",
  };

  it("writes the window's format", () => {
    const t = arrangementToLayoutTexts(arrangement);
    expect(JSON.parse(t.columns)).toEqual({
      visible: ["ref", "udf:4"],
      widths: { ref: 90, "udf:4": 150, remarks: 220 },
      decimals: 3,
    });
    expect(t.sort).toBe('[{"field":"qty","dir":"desc"}]');
    expect(t.filters).toBe('{"predefined":"dq-zero-qty","filter":{"match":"all","rules":[{"field":"unit","op":"=","value":"m3"}]}}');
    expect([t.group1, t.group2]).toEqual(["bill", "code:2"]);
  });

  it("reads back what it wrote", () => {
    const back = arrangementFromLayout(arrangementToLayoutTexts(arrangement), { knownKeys: ["ref", "remarks", "qty"] });
    expect(back).toEqual({
      ...arrangement,
      columns: [...arrangement.columns, { key: "qty", width: 110, visible: false }],
    });
  });

  it("writes no filter without rules, no sort by bill, no second group alone", () => {
    const t = arrangementToLayoutTexts({
      ...arrangement,
      group1: null,
      group2: "unit",
      sort: [{ key: "bill", desc: false }],
      filters: emptyRules(),
      predefined: undefined,
    });
    expect([t.group1, t.group2, t.sort, t.filters]).toEqual([null, null, "[]", '{"predefined":null,"filter":null}']);
  });

  it("falls back to the defaults for missing members", () => {
    const a = arrangementFromLayout({ columns: "{}", sort: "null", filters: "{}", group1: "", group2: "unit" });
    expect(a).toEqual({
      columns: [
        { key: "ref", width: 110, visible: true },
        { key: "description", width: 310, visible: true },
        { key: "unit", width: 64, visible: true },
        { key: "qty", width: 110, visible: true },
        { key: "rate", width: 110, visible: true },
        { key: "amount", width: 120, visible: true },
        { key: "remarks", width: 180, visible: true },
      ],
      decimals: 2,
      group1: null,
      group2: null,
      sort: [],
      filters: emptyRules(),
      predefined: null,
    });
  });

  const bad: [string, string, number][] = [
    ["decimals above 6", '{"visible":[],"decimals":7}', 2],
    ["fractional decimals", '{"visible":[],"decimals":1.5}', 2],
    ["decimals 0 kept", '{"visible":[],"decimals":0}', 0],
  ];
  it.each(bad)("decimals: %s", (_name, columns, want) => {
    expect(arrangementFromLayout({ columns, sort: "[]", filters: "{}", group1: null, group2: null })?.decimals).toBe(want);
  });

  it("gives number fields the numeric width", () => {
    const a = arrangementFromLayout(
      { columns: '{"visible":["udf:4","udf:5"]}', sort: "[]", filters: "{}", group1: null, group2: null },
      { numberUdfs: new Set(["udf:4"]) },
    );
    expect(a?.columns.map((c) => c.width)).toEqual([110, 120]);
  });

  it("refuses a text that is not JSON", () => {
    expect(arrangementFromLayout({ columns: "{}", sort: "[", filters: "{}", group1: null, group2: null })).toBeNull();
  });
});

describe("shown items", () => {
  const items = [
    item({ id: 1, isSummary: true }),
    item({ id: 2, parentId: 1, isSummary: true }),
    item({ id: 3, parentId: 2, unit: "nr" }),
    item({ id: 4, parentId: null, unit: "m2" }),
  ];
  it("keeps the summary items above a shown item", () => {
    const shown = withAncestors(items, (i) => i.unit === "nr");
    expect([...shown].sort()).toEqual([1, 2, 3]);
  });
});

describe("sort order", () => {
  it("orders quantities as decimals with empty as zero", () => {
    const list = [item({ id: 1, qty: "10" }), item({ id: 2, qty: "9.5" }), item({ id: 3, qty: "" })];
    expect(list.sort(compareItemsBy("qty", bills)).map((i) => i.id)).toEqual([3, 2, 1]);
  });
  it("orders text by the value of digit runs, blind to case", () => {
    const list = [item({ id: 1, ref: "A10" }), item({ id: 2, ref: "a9" }), item({ id: 3, ref: "A2" })];
    expect(list.sort(compareItemsBy("ref", bills)).map((i) => i.id)).toEqual([3, 2, 1]);
  });
});

describe("the columns kept for the next opening", () => {
  const base: GridArrangement = {
    columns: [
      { key: "ref", width: 120, visible: true },
      { key: "basis", width: 110, visible: false },
    ],
    decimals: 2,
    group1: "bill",
    group2: null,
    sort: [{ key: "qty", desc: false }],
    filters: emptyRules(),
    predefined: null,
  };
  const chosen: GridArrangement = { ...base, columns: [base.columns[1], { ...base.columns[0], width: 90 }].map((c) => ({ ...c, visible: true })), decimals: 3 };
  const keys = ["ref", "basis", "qty"];
  it.each([
    { name: "the chosen columns, their order, widths and decimals", stored: columnsSettingOf(chosen), visible: ["basis", "ref"], decimals: 3 },
    { name: "nothing stored", stored: undefined, visible: null, decimals: null },
    { name: "text that is not JSON", stored: "{visible", visible: null, decimals: null },
    { name: "no column shown", stored: '{"visible":[]}', visible: null, decimals: null },
  ])("$name", ({ stored, visible, decimals }) => {
    const a = arrangementWithColumns(base, stored, keys);
    expect(a && a.columns.filter((c) => c.visible).map((c) => c.key)).toEqual(visible);
    expect(a && a.decimals).toEqual(decimals);
    // Only the columns come back: grouping and sorting stay the window's.
    if (a) expect([a.group1, a.sort, a.columns.find((c) => c.key === "ref")?.width]).toEqual(["bill", base.sort, 90]);
  });
});
