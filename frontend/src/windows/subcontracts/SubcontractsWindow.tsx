// Subcontractors: the workspace's subcontractor directory, and the open
// project's subcontracts with their terms, lines, certificates and payments.
import { useState } from "react";
import { useShell, type WindowProps } from "../../lib/shellApi";
import { singleProject } from "../bills/singleProject";
import { DirectoryTab } from "./DirectoryTab";
import { SubcontractsTab } from "./SubcontractsTab";
import "../admin.css";
import "./subcontracts.css";

type Tab = "subcontracts" | "directory";

const TABS: { key: Tab; title: string }[] = [
  { key: "subcontracts", title: "Subcontracts" },
  { key: "directory", title: "Directory" },
];

export function SubcontractsWindow(props: WindowProps) {
  const shell = useShell();
  const canWrite = shell.canWrite("subcontractors");
  const one = singleProject(shell.openProjects, "to work on its subcontracts");
  const [tab, setTab] = useState<Tab>(TABS.some((t) => t.key === props.intent) ? (props.intent as Tab) : "subcontracts");

  if (!one.project) {
    return (
      <div className="aw" data-testid="subcontracts-window">
        <p className="aw-empty" data-testid="no-project">
          {one.message}
        </p>
      </div>
    );
  }
  const projectId = one.project.id;
  return (
    <div className="aw" data-testid="subcontracts-window">
      <div className="tabs aw-tabs" role="tablist">
        {TABS.map((t) => (
          <button key={t.key} type="button" role="tab" className="tab" aria-selected={tab === t.key} onClick={() => setTab(t.key)}>
            {t.title}
          </button>
        ))}
      </div>
      {tab === "subcontracts" && <SubcontractsTab key={projectId} project={one.project} canWrite={canWrite} />}
      {tab === "directory" && <DirectoryTab canWrite={canWrite} />}
    </div>
  );
}
