// One chart drawn by ECharts from an option object. Only the chart types and
// components the windows use are registered, so the bundle carries no more of
// the library than that; SVG keeps the lines sharp at any zoom.
import { BarChart, LineChart } from "echarts/charts";
import { GridComponent, LegendComponent, TooltipComponent } from "echarts/components";
import { init, use, type EChartsType } from "echarts/core";
import { SVGRenderer } from "echarts/renderers";
import { useEffect, useRef } from "react";
import type { ChartOption } from "./chartOption";

use([BarChart, LineChart, GridComponent, LegendComponent, TooltipComponent, SVGRenderer]);

// `label` names the chart for screen readers; the figures themselves are in
// the window's table beside it.
export function Chart(props: { option: ChartOption; label: string; testId?: string; height?: number }) {
  const box = useRef<HTMLDivElement>(null);
  const chart = useRef<EChartsType | null>(null);

  useEffect(() => {
    const el = box.current;
    if (!el) return;
    const c = init(el, undefined, { renderer: "svg" });
    chart.current = c;
    const sized = new ResizeObserver(() => c.resize());
    sized.observe(el);
    return () => {
      sized.disconnect();
      c.dispose();
      chart.current = null;
    };
  }, []);

  useEffect(() => {
    // A new view replaces the old series outright, so a row that went away
    // leaves nothing behind.
    chart.current?.setOption(props.option, { notMerge: true });
  }, [props.option]);

  return <div ref={box} className="chart" role="img" aria-label={props.label} data-testid={props.testId} style={{ height: props.height ?? 240 }} />;
}
