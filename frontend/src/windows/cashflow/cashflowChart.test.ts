import { describe, expect, it } from "vitest";
import type { CashFlowRow, CashFlowView } from "../../generated/bindings";
import { cashFlowChartOption } from "./cashflowChart";

const row = (month: string, cumGross: string, cumReceipts: string, certifiedCum: string | null = null, paidCum: string | null = null): CashFlowRow => ({
  month,
  gross: "0.00",
  retention: "0.00",
  recovery: "0.00",
  net: "0.00",
  vat: "0.00",
  advance: "0.00",
  receipts: "0.00",
  cumGross,
  cumReceipts,
  certifiedCum,
  paidCum,
});
const view = (rows: CashFlowRow[]): CashFlowView => ({
  rows,
  contract: "1000000.00",
  lagMonths: 2,
  retentionPct: "10",
  advancePct: "10",
  vatPct: "15",
  totalGross: rows.at(-1)?.cumGross ?? "0.00",
  totalReceipts: rows.at(-1)?.cumReceipts ?? "0.00",
  cutFrom: null,
  cutAmount: null,
});

type Series = { name: string; data: (number | null)[] };
const drawn = (v: CashFlowView) => {
  const o = cashFlowChartOption(v);
  return { months: (o.xAxis as { data: string[] }).data, series: Object.fromEntries((o.series as Series[]).map((s) => [s.name, s.data])) };
};

describe("the cash flow chart", () => {
  it.each([
    {
      name: "forecast to the end, actuals up to the current month",
      view: view([
        row("2025-01", "100000.00", "100000.00", "0.00", "0.00"),
        row("2025-02", "400000.00", "100000.00", "95000.00", "0.00"),
        row("2025-03", "800000.00", "192000.00", "95000.00", "92000.00"),
        row("2025-04", "1000000.00", "468000.00"),
        row("2025-05", "1000000.00", "870500.00"),
        row("2025-06", "1000000.00", "1077500.00"),
      ]),
      months: ["2025-01", "2025-02", "2025-03", "2025-04", "2025-05", "2025-06"],
      series: {
        "Cumulative gross": [100000, 400000, 800000, 1000000, 1000000, 1000000],
        "Cumulative receipts": [100000, 100000, 192000, 468000, 870500, 1077500],
        "Certified to date": [0, 95000, 95000, null, null, null],
        "Paid to date": [0, 0, 92000, null, null, null],
      },
    },
    {
      name: "cents kept and months put in order",
      view: view([row("2026-01", "0.10", "0.02"), row("2025-12", "0.05", "0.01", "0.03", "0.01")]),
      months: ["2025-12", "2026-01"],
      series: {
        "Cumulative gross": [0.05, 0.1],
        "Cumulative receipts": [0.01, 0.02],
        "Certified to date": [0.03, null],
        "Paid to date": [0.01, null],
      },
    },
    {
      name: "no rows, empty series",
      view: view([]),
      months: [],
      series: { "Cumulative gross": [], "Cumulative receipts": [], "Certified to date": [], "Paid to date": [] },
    },
  ])("$name", ({ view, months, series }) => {
    expect(drawn(view)).toEqual({ months, series });
  });
});
