// The earned-value chart: planned value, earned value, actual cost and paid
// to date, month by month, each a figure to the month's end.
import type { EvView } from "../../generated/bindings";
import { chartAmount, inMonthOrder, monthChart, moneyAxis, type ChartOption } from "../../lib/ui/chartOption";

export function evChartOption(view: EvView): ChartOption {
  const rows = inMonthOrder(view.rows, (r) => r.month);
  // Cost is known up to the month the figures are read at; later months have
  // none yet, so its line stops there instead of running on flat.
  const known = (r: EvView["rows"][number]) => view.atMonth === null || r.month <= view.atMonth;
  const line = (name: string, pick: (r: EvView["rows"][number]) => string, upToAt = false) => ({
    name,
    type: "line" as const,
    symbol: "none",
    data: rows.map((r) => (upToAt && !known(r) ? null : chartAmount(pick(r)))),
  });
  return {
    ...monthChart(rows.map((r) => r.month)),
    color: ["#4b5832", "#3f6f8f", "#9d3325", "#8a6212"],
    yAxis: moneyAxis(),
    series: [line("Planned value", (r) => r.pv), line("Earned value", (r) => r.ev), line("Actual cost", (r) => r.ac, true), line("Paid to date", (r) => r.paid)],
  };
}
