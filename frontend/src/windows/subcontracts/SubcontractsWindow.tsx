// Subcontractors: the workspace's subcontractor directory, and the open
// project's subcontracts with their terms, lines, certificates and payments.
import { useShell, type WindowProps } from "../../lib/shellApi";
import { WindowFrame, WindowTabs, useWindowTab, type WindowTab } from "../../lib/ui/WindowFrame";
import { DirectoryTab } from "./DirectoryTab";
import { SubcontractsTab } from "./SubcontractsTab";
import "./subcontracts.css";

type Tab = "subcontracts" | "directory";

const TABS: WindowTab<Tab>[] = [
  { key: "subcontracts", title: "Subcontracts" },
  { key: "directory", title: "Directory" },
];

export function SubcontractsWindow(props: WindowProps) {
  const shell = useShell();
  const canWrite = shell.canWrite("subcontractors");
  const [tab, setTab] = useWindowTab(TABS, props.intent);
  return (
    <WindowFrame testId="subcontracts-window" work="to work on its subcontracts">
      {(project) => (
        <>
          <WindowTabs tabs={TABS} tab={tab} onTab={setTab} />
          {tab === "subcontracts" && <SubcontractsTab key={project.id} project={project} canWrite={canWrite} />}
          {tab === "directory" && <DirectoryTab canWrite={canWrite} />}
        </>
      )}
    </WindowFrame>
  );
}
