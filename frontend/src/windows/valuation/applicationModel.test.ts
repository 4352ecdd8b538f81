import { describe, expect, it } from "vitest";
import type { PeriodDetail, PeriodItem, PeriodSummary, Terms } from "../../generated/bindings";
import { applicationColumns, applicationRows, calendarTotals, difference, headerEditable, qtyEditOf, type HeaderKey } from "./applicationModel";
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

  it("adds the calendar's totals with outstanding only where a certificate stands", () => {
    const t = calendarTotals([
      summary({ status: "paid", applied: "100.10", certified: "90.00", paid: "90.00", outstanding: "0.00" }),
      summary({ status: "certified", applied: "50.00", certified: "40.05", paid: "10.00", outstanding: "30.05" }),
      summary({ status: "submitted", applied: "20.00", certified: null, paid: "0.00", outstanding: "99.99" }),
    ]);
    expect(t).toEqual({ applied: "170.10", certified: "130.05", paid: "100.00", outstanding: "30.05" });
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
    const changed = termsOf({ ...form, cutoffRule: "day-n", cutoffDay: "25", payDays: "x", cutoffExceptions: [...form.cutoffExceptions, ["", " "]] });
    expect(changed).toMatchObject({ cutoffRule: "day-n", cutoffDay: 25, cutoffExceptions: [["2026-12-31", "2026-12-24"]] });
    expect(changed.payDays).toBeNaN();
  });
});
