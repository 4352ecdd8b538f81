import { describe, expect, it } from "vitest";
import type { EvRowView, EvView } from "../../generated/bindings";
import { evChartOption } from "./curvesChart";

const row = (month: string, pv: string, ev: string, ac: string, paid: string): EvRowView => ({ month, pv, ev, ac, paid, spi: "0", cpi: "0", stored: false });
const view = (rows: EvRowView[]): EvView => ({
  rows,
  bac: "10000.00",
  eac: "10000.00",
  tcpi: "0",
  vac: "0.00",
  atMonth:
    rows
      .map((r) => r.month)
      .sort()
      .at(-1) ?? null,
  spi: "",
  cpi: "",
});

type Series = { name: string; data: (number | null)[] };

describe("the earned-value chart", () => {
  it("draws the four figures of every month in month order", () => {
    const o = evChartOption(view([row("2024-02", "2500.00", "2000.00", "2200.00", "0.00"), row("2024-01", "1000.00", "0.00", "800.00", "0.00")]));
    expect((o.xAxis as { data: string[] }).data).toEqual(["2024-01", "2024-02"]);
    expect(Object.fromEntries((o.series as Series[]).map((s) => [s.name, s.data]))).toEqual({
      "Planned value": [1000, 2500],
      "Earned value": [0, 2000],
      "Actual cost": [800, 2200],
      "Paid to date": [0, 0],
    });
  });

  it("draws the actual cost up to the month the figures are read at only", () => {
    const rows = [
      row("2024-01", "1000.00", "900.00", "800.00", "0.00"),
      row("2024-02", "2500.00", "900.00", "800.00", "0.00"),
      row("2024-03", "4000.00", "900.00", "800.00", "0.00"),
    ];
    const cost = (atMonth: string | null) => (evChartOption({ ...view(rows), atMonth }).series as Series[]).find((s) => s.name === "Actual cost")!.data;
    expect(cost("2024-02")).toEqual([800, 800, null]);
    expect(cost("2024-03")).toEqual([800, 800, 800]);
    expect(cost(null)).toEqual([800, 800, 800]);
  });
});
