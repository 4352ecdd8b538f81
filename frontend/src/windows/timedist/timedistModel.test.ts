import { describe, expect, it } from "vitest";
import type { DistRow, DistView } from "../../generated/bindings";
import { billsSpread, okMark, pctText, pctWithCell, shapeProposal, targetOf } from "./timedistModel";

const row = (pct: string[], billId: number | null = 4): DistRow => ({
  billId,
  itemId: billId === null ? 9 : null,
  label: "1 Bill",
  amount: "100.00",
  pct,
  total: "100",
  source: "manual",
  ok: true,
  deleted: false,
});
const view = (rows: DistRow[]): DistView => ({
  months: ["2025-01", "2025-02", "2025-03"],
  rows,
  planned: [],
  plannedCum: [],
  total: "0.00",
  cutFrom: null,
  cutAmount: null,
});

describe("a cell edit", () => {
  it("keeps the row's other months and drops blank cells", () => {
    const r = row(["40", "", "60"]);
    expect(pctWithCell(view([r]), r, 1, " 10 ")).toEqual([
      ["2025-01", "40"],
      ["2025-02", "10"],
      ["2025-03", "60"],
    ]);
    expect(pctWithCell(view([r]), r, 0, "")).toEqual([["2025-03", "60"]]);
  });
  it("targets the bill or the item of the row", () => {
    expect(targetOf(row([]))).toEqual({ billId: 4 });
    expect(targetOf(row([], null))).toEqual({ itemId: 9 });
  });
});

describe("a row's marks", () => {
  it.each([
    { name: "not spread", ok: true, source: null, mark: "—" },
    { name: "spread to 100", ok: true, source: "manual", mark: "✓" },
    { name: "spread to 99.9999", ok: false, source: "shape", mark: "✗" },
  ])("$name", ({ ok, source, mark }) => {
    expect(okMark({ ok, source } as Pick<DistRow, "ok" | "source">)).toBe(mark);
  });
  it("shows a month's percentage with its sign, and nothing for no percentage", () => {
    expect([pctText("12.5"), pctText("")]).toEqual(["12.5 %", ""]);
  });
  it("names the bills a rewrite from the schedule would replace", () => {
    const unspread = { ...row([]), billId: 5, label: "2 Bill", source: null };
    expect(billsSpread(view([row(["100"]), unspread, row(["100"], null)]))).toEqual(["1 Bill"]);
  });
});

describe("the months a new shape proposes", () => {
  const now = new Date(2026, 4, 17);
  it.each([
    ["the contract's dates", { start: "2025-03-10", completion: "2026-08-31" }, ["2025-06"], { from: "2025-03", to: "2026-08" }],
    ["a start alone", { start: "2025-03-10", completion: null }, ["2025-06", "2025-09"], { from: "2025-03", to: "2025-03" }],
    ["no dates, months spread", { start: null, completion: null }, ["2025-06", "2025-09"], { from: "2025-06", to: "2025-09" }],
    ["no terms, nothing spread", null, [], { from: "2026-05", to: "2026-05" }],
    ["a completion before the start", { start: "2025-03-10", completion: "2024-12-31" }, [], { from: "2025-03", to: "2025-03" }],
  ])("%s", (_, dates, months, proposed) => {
    expect(shapeProposal(dates, months, now)).toEqual(proposed);
  });
});
