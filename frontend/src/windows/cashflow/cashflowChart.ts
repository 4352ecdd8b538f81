// The cash flow's chart: the forecast's cumulative gross and receipts beside
// what has actually been certified and paid to date, which stop at the
// current month.
import type { CashFlowView } from "../../generated/bindings";
import { chartAmount, inMonthOrder, monthChart, moneyAxis, type ChartOption } from "../../lib/ui/chartOption";

export function cashFlowChartOption(view: CashFlowView): ChartOption {
  const rows = inMonthOrder(view.rows, (r) => r.month);
  const actual = { symbol: "circle", symbolSize: 5, lineStyle: { type: "dashed" as const } };
  return {
    ...monthChart(rows.map((r) => r.month)),
    color: ["#4b5832", "#3f6f8f", "#8a6212", "#9d3325"],
    yAxis: moneyAxis(),
    series: [
      { name: "Cumulative gross", type: "line", symbol: "none", data: rows.map((r) => chartAmount(r.cumGross)) },
      { name: "Cumulative receipts", type: "line", symbol: "none", data: rows.map((r) => chartAmount(r.cumReceipts)) },
      { name: "Certified to date", type: "line", ...actual, data: rows.map((r) => chartAmount(r.certifiedCum)) },
      { name: "Paid to date", type: "line", ...actual, data: rows.map((r) => chartAmount(r.paidCum)) },
    ],
  };
}
