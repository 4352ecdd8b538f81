import { describe, expect, it } from "vitest";
import type { ItemRow, PeriodDetail, PeriodItem, PeriodPatch, PeriodsView, PeriodSummary, Terms } from "../../generated/bindings";
import {
  applicationColumns,
  calendarTotals,
  calendarTotalsByCurrency,
  canDelete,
  certifiedDue,
  cellEditable,
  difference,
  draftUpdateMessage,
  headerEditable,
  headerSent,
  headerValues,
  listWithPatch,
  paymentTotalsByCurrency,
  reopenWarning,
  qtyEditOf,
  type HeaderKey,
} from "./applicationModel";
import { applicationRows, mergePeriodPatch, patchApplicationRows, periodStepOf } from "./applicationRows";
import type { GridRow } from "../../lib/grid/gridModel";
import { termsFormOf, termsOf } from "./termsForm";

const summary = (over: Partial<PeriodSummary> = {}) =>
  ({ id: 1, no: 1, status: "draft", histOnly: false, applied: "0.00", certified: null, paid: "0.00", outstanding: "0.00", ...over }) as PeriodSummary;

describe("application figures", () => {
  it("takes exact differences of decimal texts", () => {
    const cases: [string, string, string][] = [
      ["4.25", "2", "2.25"],
      ["0.1", "0.3", "-0.2"],
      ["1000000000000000.0001", "0.0001", "1000000000000000"],
      ["2", "2.000", "0"],
      ["", "1.5", "-1.5"],
    ];
    for (const [a, b, want] of cases) expect(difference(a, b), `${a} - ${b}`).toBe(want);
  });

  it("says which items a draft update left at the certified quantity", () => {
    expect(draftUpdateMessage({ version: 4, items: 3, kept: [] })).toBe("3 items updated.");
    expect(draftUpdateMessage({ version: 4, items: 3, kept: [7, 9] })).toBe("3 items updated. 2 items measured below the certified quantity were left at it.");
  });

  it("adds the calendar's totals with the certified J and outstanding only where a certificate stands", () => {
    const periods = [
      summary({ status: "paid", applied: "100.10", certified: "90.00", paid: "90.00", outstanding: "0.00" }),
      summary({ status: "certified", applied: "50.00", certified: "40.05", paid: "10.00", outstanding: "30.05" }),
      summary({ status: "submitted", applied: "20.00", certified: "18.00", paid: "0.00", outstanding: "99.99" }),
      summary({ status: "draft", applied: "5.00", certified: null }),
    ];
    expect(calendarTotals(periods)).toEqual({ applied: "175.10", certified: "130.05", paid: "100.00", outstanding: "30.05" });
    expect(periods.map(certifiedDue)).toEqual(["90.00", "40.05", null, null]);
  });

  it("totals each currency apart once certificates keep the one they were issued in", () => {
    const periods = [
      summary({ status: "paid", applied: "100.10", certified: "90.00", paid: "90.00", outstanding: "0.00", currency: "SAR" }),
      summary({ status: "certified", applied: "50.00", certified: "40.05", paid: "10.00", outstanding: "30.05", currency: "SAR" }),
      summary({ status: "submitted", applied: "20.00", certified: "18.00", paid: "0.00", outstanding: "99.99", currency: "USD" }),
      summary({ status: "draft", applied: "5.00", certified: null, currency: "USD" }),
    ];
    expect(calendarTotalsByCurrency(periods)).toEqual([
      { currency: "SAR", applied: "150.10", certified: "130.05", paid: "100.00", outstanding: "30.05" },
      { currency: "USD", applied: "25.00", certified: "0.00", paid: "0.00", outstanding: "0.00" },
    ]);
    expect(calendarTotalsByCurrency(periods.slice(0, 2)).map((t) => t.currency)).toEqual(["SAR"]);
    const payments = [
      { currency: "SAR", amount: "90.00" },
      { currency: "SAR", amount: "10.00" },
      { currency: "USD", amount: "7.50" },
    ];
    expect(paymentTotalsByCurrency(payments)).toEqual([
      { currency: "SAR", amount: "100.00" },
      { currency: "USD", amount: "7.50" },
    ]);
    expect(paymentTotalsByCurrency([])).toEqual([]);
  });
});

describe("application edits", () => {
  it("turns a typed cell into the one form of quantity it was typed in", () => {
    expect(qtyEditOf(7, "udf:sub", "4")).toEqual({ itemId: 7, which: "sub", qty: "4", thisPeriod: null, pct: null });
    expect(qtyEditOf(7, "udf:apprThis", "1.5")).toEqual({ itemId: 7, which: "appr", qty: null, thisPeriod: "1.5", pct: null });
    expect(qtyEditOf(7, "udf:subPct", "50")).toEqual({ itemId: 7, which: "sub", qty: null, thisPeriod: null, pct: "50" });
    expect(qtyEditOf(7, "udf:subValue", "1")).toBeNull();
    expect(qtyEditOf(7, "description", "x")).toBeNull();
  });

  it("opens the side the status works on, and nothing for a reader or a past certificate", () => {
    const editable = (status: string, histOnly = false, canWrite = true) =>
      applicationColumns(status as PeriodSummary["status"], histOnly, canWrite)
        .filter((c) => c.editor !== "none")
        .map((c) => c.id);
    expect(editable("draft")).toEqual(["udf:sub", "udf:subThis", "udf:subPct"]);
    expect(editable("submitted")).toEqual(["udf:appr", "udf:apprThis", "udf:apprPct"]);
    expect(editable("certified")).toEqual([]);
    expect(editable("paid")).toEqual([]);
    expect(editable("draft", false, false)).toEqual([]);
    expect(editable("submitted", true)).toEqual([]);
  });

  it("takes typing in a % cell on lump-sum rows only, and nothing on a summary", () => {
    const cases: [Pick<ItemRow, "isSummary" | "basis">, string, boolean][] = [
      [{ isSummary: false, basis: "lumpsum" }, "udf:subPct", true],
      [{ isSummary: false, basis: "lumpsum" }, "udf:apprPct", true],
      [{ isSummary: false, basis: "remeasure" }, "udf:subPct", false],
      [{ isSummary: false, basis: null }, "udf:apprPct", false],
      [{ isSummary: false, basis: "remeasure" }, "udf:sub", true],
      [{ isSummary: false, basis: "remeasure" }, "udf:apprThis", true],
      [{ isSummary: true, basis: "lumpsum" }, "udf:sub", false],
    ];
    for (const [item, col, want] of cases) expect(cellEditable(item, col), `${item.basis} ${col}`).toBe(want);
  });

  it("deletes only the chosen application, when it is the last and a draft or a past certificate", () => {
    const last = (over: Partial<PeriodSummary>) => summary({ id: 3, no: 3, ...over });
    const cases: [PeriodSummary | null, PeriodSummary, boolean][] = [
      [last({}), last({}), true],
      [last({ status: "certified", histOnly: true }), last({ status: "certified", histOnly: true }), true],
      [last({ status: "paid", histOnly: true }), last({ status: "paid", histOnly: true }), true],
      [last({ status: "submitted" }), last({ status: "submitted" }), false],
      [last({ status: "certified" }), last({ status: "certified" }), false],
      [summary({ id: 1, status: "draft" }), last({}), false],
      [null, last({}), false],
    ];
    for (const [chosen, end, want] of cases) expect(canDelete(chosen, end), JSON.stringify(chosen)).toBe(want);
  });

  it("lets each header value change only in its statuses", () => {
    const table: [HeaderKey, string[]][] = [
      ["cutoff", ["draft"]],
      ["mos", ["draft"]],
      ["mosAppr", ["submitted"]],
      ["ded", ["draft", "submitted"]],
      ["ipcRef", ["draft", "submitted", "certified", "paid"]],
      ["notes", ["draft", "submitted", "certified", "paid"]],
    ];
    for (const [key, open] of table)
      for (const status of ["draft", "submitted", "certified", "paid"])
        expect(headerEditable(key, summary({ status: status as PeriodSummary["status"] })), `${key} ${status}`).toBe(open.includes(status));
    expect(headerEditable("cutoff", summary({ histOnly: true }))).toBe(false);
  });

  it("shows a past certificate's own materials on site and deductions, unless a deduction was set since", () => {
    const hist = { wd: "500000", vo: "0", claims: "0", mos: "110000", gross: "610000", ret: "0", adv: "0", ded: "15000", net: null, vat: null };
    const past = { summary: summary({ histOnly: true }), mos: "0.00", mosAppr: null, ded: null, notes: "", hist } as unknown as PeriodDetail;
    // Shown with their separators, as every other amount.
    // As money, as a live certificate's: two decimals, thousands separated.
    expect(headerValues(past)).toMatchObject({ mos: "110,000.00", mosAppr: "110,000.00", ded: "15,000.00" });
    expect(headerValues({ ...past, ded: "20.00" }).ded).toBe("20.00");
    const own = { ...past, hist: null, mos: "5.00" } as PeriodDetail;
    expect(headerValues(own)).toMatchObject({ mos: "5.00", mosAppr: "", ded: "" });
    expect(headerValues({ ...own, mos: "25000.00" }).mos).toBe("25,000.00");
    // Sent as the server reads them: without the separators, a decimal comma left for it to refuse.
    expect([headerSent("mos", "25,000.00"), headerSent("ded", "0,5"), headerSent("notes", "1,000 bags")]).toEqual(["25000.00", "0,5", "1,000 bags"]);
  });
});

describe("application rows", () => {
  const item = (id: number, bill: number, over: Partial<PeriodItem> = {}) =>
    ({
      itemId: id,
      billId: bill,
      parentId: null,
      ref: `R${id}`,
      description: "",
      unit: "m",
      isSummary: false,
      isVo: false,
      basis: "remeasure",
      boqQty: "10",
      rate: "2",
      boqAmount: "20.00",
      prevSub: "1",
      sub: "3.5",
      subValue: "7.00",
      prevAppr: "0",
      appr: "1",
      apprValue: "2.00",
      subPct: null,
      apprPct: null,
      flag: null,
      ...over,
    }) as PeriodItem;
  const detail = {
    summary: summary(),
    items: [item(1, 10, { isSummary: true }), item(2, 10, { parentId: 1 }), item(3, 20, { flag: "Over the BoQ quantity" })],
    bills: [
      { billId: 10, no: "1", name: "A", boq: "20.00", applied: "7.00", certified: "2.00" },
      { billId: 20, no: "2", name: "B", boq: "20.00", applied: "7.00", certified: "2.00" },
    ],
  } as unknown as PeriodDetail;

  it("bands each bill with its total on the side shown and indents items under their heading", () => {
    const rows = applicationRows(detail, "appr", new Set());
    expect(rows.map((r) => r.key)).toEqual(["b10", "i1", "i2", "b20", "i3"]);
    const [band, heading, child] = rows;
    expect(band.kind === "bill" && band.bill.amount).toBe("2.00");
    expect(heading.kind === "item" && heading.item.udf).toEqual({ flag: "" });
    expect(child.kind === "item" && [child.depth, child.item.udf.subThis, child.item.udf.apprThis]).toEqual([1, "2.5", "1"]);
    expect(rows[4].kind === "item" && rows[4].item.udf.flag).toBe("Over the BoQ quantity");
    expect(applicationRows(detail, "sub", new Set([10])).map((r) => r.key)).toEqual(["b10", "b20", "i3"]);
  });
  it("draws the items bill by bill in the bills' order and indents an item only under a parent met before it in its bill", () => {
    const cases: [string, PeriodItem[], [string, number][]][] = [
      [
        "bills interleaved",
        [item(3, 20), item(1, 10, { isSummary: true }), item(4, 20, { parentId: 3 }), item(2, 10, { parentId: 1 })],
        [
          ["b10", 0],
          ["i1", 0],
          ["i2", 1],
          ["b20", 0],
          ["i3", 0],
          ["i4", 1],
        ],
      ],
      [
        "a child before its parent",
        [item(2, 10, { parentId: 1 }), item(1, 10)],
        [
          ["b10", 0],
          ["i2", 0],
          ["i1", 0],
          ["b20", 0],
        ],
      ],
      [
        "a parent in another bill",
        [item(1, 10), item(2, 20, { parentId: 1 })],
        [
          ["b10", 0],
          ["i1", 0],
          ["b20", 0],
          ["i2", 0],
        ],
      ],
      [
        "an item of no bill shown",
        [item(1, 99), item(2, 10)],
        [
          ["b10", 0],
          ["i2", 0],
          ["b20", 0],
        ],
      ],
    ];
    for (const [name, items, want] of cases) {
      const rows = applicationRows({ ...detail, items }, "sub", new Set());
      expect(
        rows.map((r) => [r.key, r.kind === "item" ? r.depth : 0]),
        name,
      ).toEqual(want);
    }
  });
});

describe("edit answers", () => {
  const row = (id: number, sub: string) =>
    ({ itemId: id, billId: 10, parentId: null, isSummary: false, sub, subValue: sub, prevSub: "0", appr: "0", prevAppr: "0" }) as unknown as PeriodItem;
  const before = {
    version: 4,
    summary: summary({ applied: "10.00" }),
    items: [row(1, "1"), row(2, "2"), row(3, "3")],
    bills: [
      { billId: 10, no: "1", name: "A", boq: "9.00", applied: "6.00", certified: "0.00" },
      { billId: 20, no: "2", name: "B", boq: "1.00", applied: "0.00", certified: "0.00" },
    ],
    applied: { j: "10.00" },
    certified: { j: "0.00" },
    mos: "0.00",
    mosAppr: null,
    ded: null,
    notes: "kept",
  } as unknown as PeriodDetail;
  const patch = {
    version: 5,
    summary: summary({ applied: "12.00" }),
    items: [row(2, "4")],
    bills: [{ billId: 10, no: "1", name: "A", boq: "9.00", applied: "8.00", certified: "0.00" }],
    applied: { j: "12.00" },
    certified: { j: "0.00" },
    mos: "0.00",
    mosAppr: null,
    ded: "1.00",
    notes: "kept",
    nextCutoff: "2026-03-31",
  } as unknown as PeriodPatch;

  it("replaces the rows and bills the answer carries and keeps every other object as it was", () => {
    const after = mergePeriodPatch(before, patch);
    expect(after.items.map((i) => i.sub)).toEqual(["1", "4", "3"]);
    expect(after.items[0]).toBe(before.items[0]);
    expect(after.items[2]).toBe(before.items[2]);
    expect(after.bills.map((b) => b.applied)).toEqual(["8.00", "0.00"]);
    expect(after.bills[1]).toBe(before.bills[1]);
    expect([after.version, after.summary.applied, after.applied.j, after.ded]).toEqual([5, "12.00", "12.00", "1.00"]);
    // Rows made for unchanged items are taken again, not made anew.
    const rowsBefore = applicationRows(before, "sub", new Set());
    const rowsAfter = applicationRows(after, "sub", new Set());
    expect(rowsAfter[1].kind === "item" && rowsAfter[1].item).toBe(rowsBefore[1].kind === "item" && rowsBefore[1].item);
    expect(rowsAfter[2].kind === "item" && rowsAfter[2].item.udf.sub).toBe("4");
  });

  it("patches the rows drawn before into the rows the merged application makes afresh", () => {
    const tree = {
      ...before,
      items: [row(1, "1"), { ...row(2, "2"), parentId: 1 }, { ...row(3, "3"), billId: 20 }],
    } as PeriodDetail;
    const shown = (rows: GridRow[]) => rows.map((r) => (r.kind === "item" ? [r.key, r.depth, r.item.udf] : [r.key, r.kind === "bill" && r.bill.amount]));
    const bill10 = { ...before.bills[0], applied: "9.50" };
    const cases: [string, Partial<PeriodPatch>, Set<number>, "patched" | "made again"][] = [
      ["a quantity under a heading", { items: [{ ...row(2, "7"), parentId: 1 }], bills: [bill10] }, new Set(), "patched"],
      ["the heading's own total", { items: [{ ...row(1, "9"), isSummary: true }], bills: [] }, new Set(), "patched"],
      ["an item of a closed bill", { items: [{ ...row(3, "5"), billId: 20 }], bills: [] }, new Set([20]), "patched"],
      ["an item moved to another bill", { items: [{ ...row(2, "2"), billId: 20 }], bills: [] }, new Set(), "made again"],
      ["an item under another parent", { items: [row(2, "2")], bills: [] }, new Set(), "made again"],
    ];
    for (const [name, change, closed, how] of cases) {
      const rows = applicationRows(tree, "sub", closed);
      const after = mergePeriodPatch(tree, { ...patch, ...change } as PeriodPatch);
      const patched = patchApplicationRows(rows, periodStepOf(after)!, after, "sub");
      if (how === "made again") {
        expect(patched, name).toBeNull();
        continue;
      }
      expect(shown(patched!), name).toEqual(shown(applicationRows(after, "sub", closed)));
      // Rows the answer did not touch are the rows drawn before.
      const carried = new Set((change.items ?? []).map((i) => `i${i.itemId}`));
      patched!.forEach((r, k) => {
        if (r.kind === "item" && !carried.has(r.key)) expect(r, `${name}: ${r.key}`).toBe(rows[k]);
      });
    }
  });

  it("puts the answer's summary into the list in the application's place", () => {
    const list = { version: 4, nextCutoff: "2026-02-28", periods: [summary({ id: 1 }), summary({ id: 2, applied: "1.00" })] } as unknown as PeriodsView;
    const next = listWithPatch(list, patch);
    expect([next.version, next.nextCutoff, next.periods[0].applied, next.periods[1]]).toEqual([5, "2026-03-31", "12.00", list.periods[1]]);
  });
});

describe("terms form", () => {
  it("keeps whole numbers as numbers, blanks as none and drops empty exception rows", () => {
    const terms = {
      contractType: "remeasured",
      dlpDays: 365,
      ipaDays: 7,
      ipcDays: 21,
      payDays: 56,
      cutoffRule: "month-end",
      cutoffDay: null,
      start: null,
      completion: "2027-01-01",
      signed: null,
      cutoffExceptions: [["2026-12-31", "2026-12-24"]],
    } as unknown as Terms;
    const form = termsFormOf(terms);
    expect(termsOf(form)).toEqual(terms);
    const changed = termsOf({ ...form, cutoffRule: "day-n", cutoffDay: "25", cutoffExceptions: [...form.cutoffExceptions, ["", " "]] });
    expect(changed).toMatchObject({ cutoffRule: "day-n", cutoffDay: 25, cutoffExceptions: [["2026-12-31", "2026-12-24"]] });
    // A day count that is no whole number is refused in words, never sent as null.
    expect(() => termsOf({ ...form, payDays: "soon" })).toThrow("Payment days must be a whole number.");
    expect(() => termsOf({ ...form, cutoffRule: "day-n", cutoffDay: "last" })).toThrow("Cut-off day must be a whole number.");
    // No cut-off day at all is the back end's to ask for, in its own words.
    expect(termsOf({ ...form, cutoffRule: "day-n", cutoffDay: " " }).cutoffDay).toBeNull();
  });

  it("warns before reopening only an application something was paid on", () => {
    const cases: [Parameters<typeof reopenWarning>, string | null][] = [
      [["reopen", 1, "150,000.00"], "IPC 1 is paid 150,000.00; reopening may value it below what was paid."],
      [["reopen", 2, "0.00"], null],
      [["certify", 1, "150,000.00"], null],
    ];
    for (const [args, text] of cases) expect(reopenWarning(...args)).toBe(text);
  });
});
