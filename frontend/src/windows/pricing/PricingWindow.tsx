// BOQ pricing & rate AI: the workspace's rate library (searched, edited,
// filled from BoQ items and workbooks) and rate suggestions for the open
// project's items, accepted into the BoQ as one undoable edit.
import { useShell, type WindowProps } from "../../lib/shellApi";
import { singleProject } from "../../lib/singleProject";
import { NoProject, WindowFrame, WindowTabs, useWindowTab, type WindowTab } from "../../lib/ui/WindowFrame";
import { LibraryTab } from "./LibraryTab";
import { SuggestionsTab } from "./SuggestionsTab";
import "./pricing.css";

type Tab = "library" | "suggestions";

const TABS: WindowTab<Tab>[] = [
  { key: "library", title: "Rate library" },
  { key: "suggestions", title: "Suggestions" },
];

export function PricingWindow(props: WindowProps) {
  const shell = useShell();
  const canWrite = shell.canWrite("boq_pricing");
  const one = singleProject(shell.openProjects, "to price its items");
  const [tab, setTab] = useWindowTab(TABS, props.intent);
  return (
    <WindowFrame testId="pricing-window">
      <WindowTabs tabs={TABS} tab={tab} onTab={setTab} />
      {tab === "library" && <LibraryTab project={one.project} canWrite={canWrite} />}
      {tab === "suggestions" &&
        (one.project ? <SuggestionsTab key={one.project.id} project={one.project} canWrite={canWrite} /> : <NoProject>{one.message}</NoProject>)}
    </WindowFrame>
  );
}
