// The time distribution's chart: each month's planned value as a bar and the
// running total as a line on its own scale, so the S of the plan shows.
import type { DistView } from "../../generated/bindings";
import { chartAmount, inMonthOrder, monthChart, moneyAxis, type ChartOption } from "../../lib/ui/chartOption";

export function distChartOption(view: DistView): ChartOption {
  const months = inMonthOrder(
    view.months.map((month, i) => ({ month, planned: view.planned[i] ?? null, cum: view.plannedCum[i] ?? null })),
    (m) => m.month,
  );
  return {
    ...monthChart(months.map((m) => m.month)),
    color: ["#8aa05a", "#2c3420"],
    yAxis: [moneyAxis("Planned"), moneyAxis("Cumulative", true)],
    series: [
      { name: "Planned", type: "bar", data: months.map((m) => chartAmount(m.planned)) },
      { name: "Cumulative", type: "line", yAxisIndex: 1, symbol: "none", data: months.map((m) => chartAmount(m.cum)) },
    ],
  };
}
