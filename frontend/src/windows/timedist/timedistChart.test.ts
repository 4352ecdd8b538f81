import { describe, expect, it } from "vitest";
import type { DistView } from "../../generated/bindings";
import { distChartOption } from "./timedistChart";

const view = (months: string[], planned: string[], plannedCum: string[]): DistView => ({
  months,
  rows: [],
  planned,
  plannedCum,
  total: plannedCum.at(-1) ?? "0.00",
  cutFrom: null,
  cutAmount: null,
});

type Series = { name: string; type: string; yAxisIndex?: number; data: (number | null)[] };
const drawn = (v: DistView) => {
  const o = distChartOption(v);
  return { months: (o.xAxis as { data: string[] }).data, series: (o.series as Series[]).map((s) => [s.name, s.type, s.yAxisIndex ?? 0, s.data]) };
};

describe("the time distribution chart", () => {
  it.each([
    {
      name: "a bar per month and the running total on the second scale",
      view: view(["2025-01", "2025-02", "2025-03"], ["625.00", "0.00", "1875.50"], ["625.00", "625.00", "2500.50"]),
      months: ["2025-01", "2025-02", "2025-03"],
      planned: [625, 0, 1875.5],
      cum: [625, 625, 2500.5],
    },
    {
      name: "amounts exactly as the texts say, cents and credits included",
      view: view(["2024-11", "2024-12"], ["166.67", "-0.05"], ["1234567.89", "1234567.84"]),
      months: ["2024-11", "2024-12"],
      planned: [166.67, -0.05],
      cum: [1234567.89, 1234567.84],
    },
    {
      name: "months in key order, each value with its month",
      view: view(["2025-10", "2024-12", "2025-02"], ["3.00", "1.00", "2.00"], ["6.00", "1.00", "3.00"]),
      months: ["2024-12", "2025-02", "2025-10"],
      planned: [1, 2, 3],
      cum: [1, 3, 6],
    },
    { name: "no months, nothing drawn", view: view([], [], []), months: [], planned: [], cum: [] },
  ])("$name", ({ view, months, planned, cum }) => {
    expect(drawn(view)).toEqual({
      months,
      series: [
        ["Planned", "bar", 0, planned],
        ["Cumulative", "line", 1, cum],
      ],
    });
  });
});
