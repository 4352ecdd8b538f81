// BOQ pricing & rate AI: the workspace's rate library (searched, edited,
// filled from BoQ items and workbooks) and rate suggestions for the open
// project's items, accepted into the BoQ as one undoable edit.
import { useState } from "react";
import { useShell, type WindowProps } from "../../lib/shellApi";
import { singleProject } from "../bills/singleProject";
import { LibraryTab } from "./LibraryTab";
import { SuggestionsTab } from "./SuggestionsTab";
import "../admin.css";
import "./pricing.css";

type Tab = "library" | "suggestions";

const TABS: { key: Tab; title: string }[] = [
  { key: "library", title: "Rate library" },
  { key: "suggestions", title: "Suggestions" },
];

export function PricingWindow(props: WindowProps) {
  const shell = useShell();
  const canWrite = shell.canWrite("boq_pricing");
  const one = singleProject(shell.openProjects, "to price its items");
  const [tab, setTab] = useState<Tab>(TABS.some((t) => t.key === props.intent) ? (props.intent as Tab) : "library");
  return (
    <div className="aw" data-testid="pricing-window">
      <div className="tabs aw-tabs" role="tablist">
        {TABS.map((t) => (
          <button key={t.key} type="button" role="tab" className="tab" aria-selected={tab === t.key} onClick={() => setTab(t.key)}>
            {t.title}
          </button>
        ))}
      </div>
      {tab === "library" && <LibraryTab project={one.project} canWrite={canWrite} />}
      {tab === "suggestions" &&
        (one.project ? (
          <SuggestionsTab key={one.project.id} project={one.project} canWrite={canWrite} />
        ) : (
          <p className="aw-empty" data-testid="no-project">
            {one.message}
          </p>
        ))}
    </div>
  );
}
