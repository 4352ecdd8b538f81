// Codes, resources & baselines: the open project's code types and values,
// user-defined fields, responsible persons and baselines, one tab each.
import { useState } from "react";
import { useShell, type WindowProps } from "../../lib/shellApi";
import { singleProject } from "../bills/singleProject";
import { BaselinesTab } from "./BaselinesTab";
import { CodesTab } from "./CodesTab";
import { ResourcesTab } from "./ResourcesTab";
import { UdfTab } from "./UdfTab";
import "../admin.css";
import "./codes.css";

type Tab = "codes" | "udfs" | "resources" | "baselines";

const TABS: { key: Tab; title: string }[] = [
  { key: "codes", title: "Codes" },
  { key: "udfs", title: "User-defined fields" },
  { key: "resources", title: "Responsible persons" },
  { key: "baselines", title: "Baselines" },
];

export function CodesWindow(props: WindowProps) {
  const shell = useShell();
  const canWrite = shell.canWrite("codes");
  const one = singleProject(shell.openProjects, "to work on its codes, fields, responsible persons and baselines");
  const [tab, setTab] = useState<Tab>(TABS.some((t) => t.key === props.intent) ? (props.intent as Tab) : "codes");

  if (!one.project) {
    return (
      <div className="aw" data-testid="codes-window">
        <p className="aw-empty" data-testid="no-project">
          {one.message}
        </p>
      </div>
    );
  }
  const projectId = one.project.id;
  return (
    <div className="aw" data-testid="codes-window">
      <div className="tabs aw-tabs" role="tablist">
        {TABS.map((t) => (
          <button key={t.key} type="button" role="tab" className="tab" aria-selected={tab === t.key} onClick={() => setTab(t.key)}>
            {t.title}
          </button>
        ))}
      </div>
      {tab === "codes" && <CodesTab key={projectId} projectId={projectId} canWrite={canWrite} />}
      {tab === "udfs" && <UdfTab key={projectId} projectId={projectId} canWrite={canWrite} />}
      {tab === "resources" && <ResourcesTab key={projectId} projectId={projectId} canWrite={canWrite} />}
      {tab === "baselines" && <BaselinesTab key={projectId} projectId={projectId} canWrite={canWrite} />}
    </div>
  );
}
