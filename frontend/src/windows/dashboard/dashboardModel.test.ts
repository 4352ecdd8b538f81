import { describe, expect, it } from "vitest";
import type { DashboardView, DashSection, ReportBlock } from "../../generated/bindings";
import { cashflowChart, chooserLines, cutoffSent, executiveLines, labelledBlocks, moveLine, shownSections } from "./dashboardModel";

const section = (key: string) => ({ key, title: key, window: null, edit: null, blocks: [] });

describe("shownSections", () => {
  it("follows the visible order and skips what the view lacks", () => {
    const view = { sections: [section("exec"), section("key"), section("ipc")] } as unknown as DashboardView;
    expect(shownSections(view, ["ipc", "compared", "exec"]).map((s) => s.key)).toEqual(["ipc", "exec"]);
  });
});

describe("section chooser", () => {
  it("lists the visible keys first, then the rest in catalogue order", () => {
    const lines = chooserLines(["cost", "exec"]);
    expect(lines.slice(0, 4)).toEqual([
      { key: "cost", ticked: true },
      { key: "exec", ticked: true },
      { key: "key", ticked: false },
      { key: "attention", ticked: false },
    ]);
    expect(lines).toHaveLength(20);
  });
  it("moves a line by swapping it with its neighbour, nothing at the ends", () => {
    const lines = chooserLines(["exec", "key"]);
    expect(
      moveLine(lines, 0, -1)
        .map((l) => l.key)
        .slice(0, 2),
    ).toEqual(["exec", "key"]);
    expect(
      moveLine(lines, 0, 1)
        .map((l) => l.key)
        .slice(0, 2),
    ).toEqual(["key", "exec"]);
    expect(moveLine(lines, 19, 1)).toEqual(lines);
  });
  it("executive view ticks its nine and puts them first", () => {
    const lines = executiveLines();
    expect(lines.filter((l) => l.ticked).map((l) => l.key)).toEqual(["exec", "key", "attention", "ew", "av", "concerns", "ipc", "cost", "compared"]);
    expect(lines[9].key).toBe("remarks");
  });
});

describe("cutoffSent", () => {
  it.each([
    ["latest", "", null],
    ["date", "", null],
    ["date", "2024-06-30", "2024-06-30"],
    ["2024-05-31", "", "2024-05-31"],
  ])("%s with %s sends %s", (choice, typed, sent) => {
    expect(cutoffSent(choice, typed)).toBe(sent);
  });
});

describe("cashflowChart", () => {
  const table = (rows: string[][]): ReportBlock[] => [{ type: "table", columns: [], rows, strong: [], total: null } as unknown as ReportBlock];
  it("draws four series with gaps and a scale of at least one", () => {
    const option = cashflowChart(
      table([
        ["2025-01", "100.00", "90.00", "", "50.00"],
        ["2025-02", "200.00", "", "", ""],
      ]),
    )!;
    const series = option.series as { data: (number | null)[] }[];
    expect(series.map((s) => s.data)).toEqual([
      [100, 200],
      [90, null],
      [null, null],
      [50, null],
    ]);
    expect(option.yAxis).toMatchObject({ min: 0, max: 200, interval: 50 });
    const flat = cashflowChart(table([["2025-01", "0.00", "", "", ""]]))!;
    expect(flat.yAxis).toMatchObject({ max: 1 });
  });
  it("labels every ceil(n/12)-th month", () => {
    const rows = Array.from({ length: 25 }, (_, i) => [`m${i}`, "1", "", "", ""]);
    expect(cashflowChart(table(rows))!.xAxis).toMatchObject({ axisLabel: { interval: 2 } });
  });
  it("has nothing to draw without a table or rows", () => {
    expect(cashflowChart([])).toBeNull();
    expect(cashflowChart(table([]))).toBeNull();
  });
});

describe("labelledBlocks", () => {
  const table = (labels: string[], rows: string[][], total: string[] | null = null): ReportBlock =>
    ({ type: "table", columns: labels.map((label) => ({ label, kind: "text" })), rows, strong: [], total }) as ReportBlock;
  const of = (key: string, blocks: ReportBlock[]) => labelledBlocks({ key, title: key, window: null, edit: null, blocks } as DashSection);

  it("shows the codes of the status and overdue columns by their labels", () => {
    expect(
      of("ipc", [
        table(
          ["No.", "Status"],
          [
            ["1", "paid"],
            ["2", "certified"],
            ["3", "draft"],
          ],
        ),
      ]),
    ).toEqual([
      table(
        ["No.", "Status"],
        [
          ["1", "Paid"],
          ["2", "Certified"],
          ["3", "Draft"],
        ],
      ),
    ]);
    expect(of("variations", [{ type: "fields", pairs: [["Approved", "10.00"]] }, table(["Ref.", "Status"], [["VO-1", "approved"]], ["Total", ""])])).toEqual([
      { type: "fields", pairs: [["Approved", "10.00"]] },
      table(["Ref.", "Status"], [["VO-1", "Approved"]], ["Total", ""]),
    ]);
    expect(
      of("subcontractors", [
        table(
          ["Ref.", "Overdue"],
          [
            ["SC-1", "yes"],
            ["SC-2", ""],
          ],
        ),
      ]),
    ).toEqual([
      table(
        ["Ref.", "Overdue"],
        [
          ["SC-1", "Overdue"],
          ["SC-2", ""],
        ],
      ),
    ]);
  });

  it("leaves the other sections and columns as they came", () => {
    const risk = [table(["Risk", "Status"], [["R-1", "paid"]])];
    expect(of("claims", risk)).toBe(risk);
    expect(of("ipc", [table(["Paid", "Cut-off"], [["paid", "2026-01-31"]])])).toEqual([table(["Paid", "Cut-off"], [["paid", "2026-01-31"]])]);
  });
});
