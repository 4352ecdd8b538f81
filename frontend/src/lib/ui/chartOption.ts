// What every chart option shares, kept free of the charting library itself so
// the windows' option builders stay plain functions that tests can call.
import type { BarSeriesOption, LineSeriesOption } from "echarts/charts";
import type { GridComponentOption, LegendComponentOption, TooltipComponentOption } from "echarts/components";
import type { ComposeOption } from "echarts/core";

export type ChartOption = ComposeOption<BarSeriesOption | LineSeriesOption | GridComponentOption | LegendComponentOption | TooltipComponentOption>;

// Money arrives as decimal text; a chart needs numbers. Texts of at most two
// decimals read back exactly as written, so nothing is summed here: every
// point is a figure the back end computed. Blank or unreadable text is a gap.
export function chartAmount(text: string | null): number | null {
  if (text === null) return null;
  const t = text.trim();
  if (!/^-?\d+(\.\d+)?$/.test(t)) return null;
  return Number(t);
}

// A copy in month order: month keys sort as text.
export function inMonthOrder<T>(rows: readonly T[], month: (row: T) => string): T[] {
  return [...rows].sort((a, b) => (month(a) < month(b) ? -1 : month(a) > month(b) ? 1 : 0));
}

const moneyText = new Intl.NumberFormat("en-US", { minimumFractionDigits: 2, maximumFractionDigits: 2 });
const axisText = new Intl.NumberFormat("en-US", { maximumFractionDigits: 0 });

// Months along the bottom, money up the side with thousands separators, and a
// tooltip that lists every series of the month under the pointer.
export function monthChart(months: string[]): ChartOption {
  return {
    animation: false,
    textStyle: { fontFamily: '"Exo 2", system-ui, sans-serif' },
    grid: { left: 16, right: 16, top: 36, bottom: 8, outerBoundsMode: "same", outerBoundsContain: "all" },
    legend: { top: 4 },
    tooltip: {
      trigger: "axis",
      valueFormatter: (v) => (typeof v === "number" ? moneyText.format(v) : "—"),
    },
    xAxis: { type: "category", data: months },
  };
}

// A second scale beside the first draws no grid lines of its own: two sets of
// lines at different steps would only blur each other.
export function moneyAxis(name?: string, second = false) {
  return { type: "value" as const, name, splitLine: { show: !second }, axisLabel: { formatter: (v: number) => axisText.format(v) } };
}
