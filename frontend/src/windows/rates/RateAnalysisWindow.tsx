// Rate analysis: the open project's analyses, each building an item's rate up
// from labour, plant, material and subcontract lines, adopted into the BoQ
// when agreed; and the workspace's productivity library beside them.
import { useState } from "react";
import { useShell, type WindowProps } from "../../lib/shellApi";
import { singleProject } from "../bills/singleProject";
import { AnalysesTab } from "./AnalysesTab";
import { ProductivityTab } from "./ProductivityTab";
import "../admin.css";
import "./rates.css";

type Tab = "analyses" | "productivity";

const TABS: { key: Tab; title: string }[] = [
  { key: "analyses", title: "Analyses" },
  { key: "productivity", title: "Productivity library" },
];

export function RateAnalysisWindow(props: WindowProps) {
  const shell = useShell();
  const canWrite = shell.canWrite("rate_analysis");
  const one = singleProject(shell.openProjects, "to analyse its rates");
  const [tab, setTab] = useState<Tab>(TABS.some((t) => t.key === props.intent) ? (props.intent as Tab) : "analyses");
  return (
    <div className="aw" data-testid="rate-analysis-window">
      <div className="tabs aw-tabs" role="tablist">
        {TABS.map((t) => (
          <button key={t.key} type="button" role="tab" className="tab" aria-selected={tab === t.key} onClick={() => setTab(t.key)}>
            {t.title}
          </button>
        ))}
      </div>
      {tab === "analyses" &&
        (one.project ? (
          <AnalysesTab key={one.project.id} project={one.project} canWrite={canWrite} />
        ) : (
          <p className="aw-empty" data-testid="no-project">
            {one.message}
          </p>
        ))}
      {tab === "productivity" && <ProductivityTab canWrite={canWrite} />}
    </div>
  );
}
