// Rate analysis: the open project's analyses, each building an item's rate up
// from labour, plant, material and subcontract lines, adopted into the BoQ
// when agreed; and the workspace's productivity library beside them.
import { useShell, type WindowProps } from "../../lib/shellApi";
import { OneProject, WindowFrame, WindowTabs, useWindowTab, type WindowTab } from "../../lib/ui/WindowFrame";
import { AnalysesTab } from "./AnalysesTab";
import { ProductivityTab } from "./ProductivityTab";
import "./rates.css";

type Tab = "analyses" | "productivity";

const TABS: WindowTab<Tab>[] = [
  { key: "analyses", title: "Analyses" },
  { key: "productivity", title: "Productivity library" },
];

export function RateAnalysisWindow(props: WindowProps) {
  const shell = useShell();
  const canWrite = shell.canWrite("rate_analysis");
  const [tab, setTab] = useWindowTab(TABS, props.intent);
  return (
    <WindowFrame testId="rate-analysis-window">
      <WindowTabs tabs={TABS} tab={tab} onTab={setTab} />
      {tab === "analyses" && (
        <OneProject work="to analyse its rates">{(project) => <AnalysesTab key={project.id} project={project} canWrite={canWrite} />}</OneProject>
      )}
      {tab === "productivity" && <ProductivityTab canWrite={canWrite} />}
    </WindowFrame>
  );
}
