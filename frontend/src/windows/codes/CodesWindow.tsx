// Codes, resources & baselines: the open project's code types and values,
// user-defined fields, responsible persons and baselines, one tab each.
import { useShell, type WindowProps } from "../../lib/shellApi";
import { WindowFrame, WindowTabs, useWindowTab, type WindowTab } from "../../lib/ui/WindowFrame";
import { BaselinesTab } from "./BaselinesTab";
import { CodesTab } from "./CodesTab";
import { ResourcesTab } from "./ResourcesTab";
import { UdfTab } from "./UdfTab";
import "./codes.css";

type Tab = "codes" | "udfs" | "resources" | "baselines";

const TABS: WindowTab<Tab>[] = [
  { key: "codes", title: "Codes" },
  { key: "udfs", title: "User-defined fields" },
  { key: "resources", title: "Responsible persons" },
  { key: "baselines", title: "Baselines" },
];

export function CodesWindow(props: WindowProps) {
  const shell = useShell();
  const canWrite = shell.canWrite("codes");
  const [tab, setTab] = useWindowTab(TABS, props.intent);
  return (
    <WindowFrame testId="codes-window" work="to work on its codes, fields, responsible persons and baselines">
      {({ id: projectId }) => (
        <>
          <WindowTabs tabs={TABS} tab={tab} onTab={setTab} />
          {tab === "codes" && <CodesTab key={projectId} projectId={projectId} canWrite={canWrite} />}
          {tab === "udfs" && <UdfTab key={projectId} projectId={projectId} canWrite={canWrite} />}
          {tab === "resources" && <ResourcesTab key={projectId} projectId={projectId} canWrite={canWrite} />}
          {tab === "baselines" && <BaselinesTab key={projectId} projectId={projectId} canWrite={canWrite} />}
        </>
      )}
    </WindowFrame>
  );
}
