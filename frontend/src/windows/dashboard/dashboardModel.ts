// The cost dashboard's rules without React: the sections shown and their
// order, the section chooser's list and presets, the cut-off sent, and the
// cash-flow chart drawn from the section's table.
import type { DashboardView, DashSection, ReportBlock, SectionKey } from "../../generated/bindings";
import { chartAmount, type ChartOption } from "../../lib/ui/chartOption";
import {
  ALERT_LEVEL_LABELS,
  APPLICATION_STATUS_LABELS,
  OVERDUE_MARK_LABELS,
  SECTION_KEY_LABELS,
  SECTION_KEYS,
  VARIATION_STATUS_LABELS,
  labelOf,
} from "../../lib/labels";

// The sections of the view in the visible order; visible keys the view does
// not carry are skipped.
export function shownSections(view: DashboardView, visible: readonly string[]) {
  const out: DashboardView["sections"] = [];
  for (const key of visible) {
    const s = view.sections.find((x) => x.key === key);
    if (s) out.push(s);
  }
  return out;
}

export function sectionTitle(key: string): string {
  return (SECTION_KEY_LABELS as Record<string, string>)[key] ?? key;
}

export interface ChooserLine {
  key: string;
  ticked: boolean;
}

// The visible keys in their order, then the rest of the catalogue.
export function chooserLines(visible: readonly string[]): ChooserLine[] {
  return [...visible.map((key) => ({ key, ticked: true })), ...SECTION_KEYS.filter((k) => !visible.includes(k)).map((key) => ({ key, ticked: false }))];
}

const EXECUTIVE: readonly SectionKey[] = ["exec", "key", "attention", "ew", "av", "concerns", "ipc", "cost", "compared"];

export function executiveLines(): ChooserLine[] {
  return [...EXECUTIVE.map((key) => ({ key, ticked: true })), ...SECTION_KEYS.filter((k) => !EXECUTIVE.includes(k)).map((key) => ({ key, ticked: false }))];
}

export function allLines(): ChooserLine[] {
  return SECTION_KEYS.map((key) => ({ key, ticked: true }));
}

// Swaps a line with its neighbour; nothing at either end.
export function moveLine(lines: readonly ChooserLine[], index: number, by: -1 | 1): ChooserLine[] {
  const to = index + by;
  if (to < 0 || to >= lines.length) return [...lines];
  const out = [...lines];
  [out[index], out[to]] = [out[to], out[index]];
  return out;
}

export type CutoffChoice = "latest" | "date" | string;

// None means today on the back end.
export function cutoffSent(choice: CutoffChoice, typed: string): string | null {
  if (choice === "latest") return null;
  if (choice === "date") return typed.trim() === "" ? null : typed;
  return choice;
}

export const CHART_BOX = { width: 760, height: 220, left: 78, right: 12, top: 12, bottom: 34 };

const SERIES = [
  { name: "Planned value", color: "#1f2a44", dashed: false },
  { name: "Certified (EV)", color: "#2e7d32", dashed: false },
  { name: "Actual cost", color: "#c62828", dashed: false },
  { name: "Paid", color: "#b8860b", dashed: true },
] as const;

const axisText = new Intl.NumberFormat("en-US", { maximumFractionDigits: 0 });

// The four series by column position; an empty cell is a gap. None when the
// section's first block is not a table or it has no rows.
export function cashflowChart(blocks: readonly ReportBlock[]): ChartOption | null {
  const first = blocks[0];
  if (!first || first.type !== "table" || first.rows.length === 0) return null;
  const labels = first.rows.map((r) => r[0] ?? "");
  const data = SERIES.map((_, i) => first.rows.map((r) => chartAmount(r[i + 1] ?? null)));
  const largest = Math.max(1, ...data.flat().filter((v): v is number => v !== null));
  const every = Math.max(1, Math.ceil(labels.length / 12));
  return {
    animation: false,
    textStyle: { fontFamily: '"Exo 2", system-ui, sans-serif' },
    grid: { left: CHART_BOX.left, right: CHART_BOX.right, top: CHART_BOX.top, bottom: CHART_BOX.bottom },
    legend: { bottom: 0, data: SERIES.map((s) => s.name) },
    tooltip: { trigger: "axis" },
    xAxis: { type: "category", data: labels, axisLabel: { interval: every - 1 } },
    yAxis: { type: "value", min: 0, max: largest, interval: largest / 4, axisLabel: { formatter: (v: number) => axisText.format(Math.round(v)) } },
    series: SERIES.map((s, i) => ({
      type: "line" as const,
      name: s.name,
      data: data[i],
      connectNulls: false,
      showSymbol: false,
      lineStyle: { color: s.color, type: s.dashed ? ("dashed" as const) : ("solid" as const) },
      itemStyle: { color: s.color },
    })),
  };
}

// The columns of the sections' tables that carry codes, by section and column
// caption, and the labels they are shown by.
const CODED_COLUMNS: Partial<Record<SectionKey, Record<string, Record<string, string>>>> = {
  attention: { Level: ALERT_LEVEL_LABELS },
  ipc: { Status: APPLICATION_STATUS_LABELS },
  variations: { Status: VARIATION_STATUS_LABELS },
  subcontractors: { Overdue: OVERDUE_MARK_LABELS },
};

// A section's blocks with every code in its tables shown by its label; a
// text no table knows stays as it came.
export function labelledBlocks(section: DashSection): ReportBlock[] {
  const coded = CODED_COLUMNS[section.key];
  if (!coded) return section.blocks;
  return section.blocks.map((b) => {
    if (b.type !== "table") return b;
    const tables = b.columns.map((c) => coded[c.label]);
    if (!tables.some(Boolean)) return b;
    const label = (row: string[]) => row.map((text, i) => (tables[i] ? labelOf(tables[i], text) : text));
    return { ...b, rows: b.rows.map(label), total: b.total && label(b.total) };
  });
}
