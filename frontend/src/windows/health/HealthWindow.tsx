// Health check & forensics: the schedule health of the open project, graded
// by fourteen quality checks of one schedule version beside the QS metrics
// that tie the schedule to the BoQ; and, in the second tab, the forensic
// comparison of two payment applications. Read only.
import { useCallback, useEffect, useRef, useState } from "react";
import { listSchedules, scheduleHealthCheck, type HealthView } from "../../generated/bindings";
import { labelOf, MARK_LABELS } from "../../lib/labels";
import { useAsync } from "../../lib/useAsync";
import { useProjectVersion } from "../../lib/useProjectVersion";
import { SelectField } from "../../lib/ui/Field";
import { WindowNotices } from "../../lib/ui/Notices";
import { useShell, type OpenProject, type WindowProps } from "../../lib/shellApi";
import { WindowFrame, WindowTabs, useWindowTab, type WindowTab } from "../../lib/ui/WindowFrame";
import { money } from "../../lib/decimalText";
import { NEWEST, countsOf, markOf, scheduleIdOf, versionChoices } from "./healthModel";
import "./health.css";
import { Toolbar } from "../../lib/ui/Toolbar";
import { ForensicsTab } from "./ForensicsTab";

const TABS: WindowTab<"health" | "forensics">[] = [
  { key: "health", title: "Schedule health" },
  { key: "forensics", title: "Forensics" },
];

export function HealthWindow(props: WindowProps) {
  const [tab, setTab] = useWindowTab(TABS, props.intent);
  return (
    <WindowFrame testId="health-window" work="to check its schedule">
      {(project) => (
        <>
          <WindowTabs tabs={TABS} tab={tab} onTab={setTab} />
          {tab === "health" ? <ScheduleHealth key={project.id} project={project} /> : <ForensicsTab key={project.id} project={project} />}
        </>
      )}
    </WindowFrame>
  );
}

function ScheduleHealth(props: { project: OpenProject }) {
  const shell = useShell();
  const projectId = props.project.id;
  const mayList = shell.access("schedule_import") !== "none";
  const listed = useAsync(() => (mayList ? listSchedules({ projectId }) : Promise.resolve([])), `${projectId}:${mayList}`);
  const choices = versionChoices(listed.value ?? []);
  const [choice, setChoice] = useState(NEWEST);
  const load = useCallback((id: number) => scheduleHealthCheck({ projectId: id, scheduleId: scheduleIdOf(choice) }), [choice]);
  const view = useProjectVersion(projectId, load);
  // The first load is the hook's own; a new choice loads again.
  const first = useRef(true);
  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    void view.reload().catch(() => undefined);
  }, [choice]);
  const h = view.data;

  return (
    <>
      <Toolbar
        label="Schedule health"
        start={
          <>
            <SelectField label="Schedule version" value={choice} values={choices.values} labels={choices.labels} onChange={setChoice} />
            {h && (
              <span data-testid="health-passed">
                Passed <strong>{h.passed}</strong> of {h.checks.length}
              </span>
            )}
          </>
        }
        items={[]}
        project={{ code: props.project.code, version: view.version, onRefresh: () => void view.reload().catch(() => undefined) }}
      />
      <WindowNotices notice={null} error={view.error} dialogOpen={false} />
      {h && <HealthBody view={h} />}
    </>
  );
}

function HealthBody(props: { view: HealthView }) {
  const h = props.view;
  return (
    <div className="aw-scroll hc-body">
      <div className="hc-checks">
        {h.schedule ? (
          <p className="muted" data-testid="health-schedule">
            Version {h.schedule.version} · {h.schedule.name || h.schedule.sourceFile}
            {h.schedule.dataDate && ` · data date ${h.schedule.dataDate}`}
          </p>
        ) : (
          <p className="aw-empty">Import a schedule (XER file) to check its quality.</p>
        )}
        {h.checks.length > 0 && (
          <table className="grid" tabIndex={0} aria-label="Quality checks" data-testid="health-checks">
            <thead>
              <tr>
                <th>Check</th>
                <th className="num">Found</th>
                <th className="num">Of</th>
                <th className="num">Value</th>
                <th>Target</th>
                <th>Result</th>
              </tr>
            </thead>
            <tbody>
              {h.checks.map((c) => {
                const mark = markOf(c);
                const [found, of] = countsOf(c);
                return (
                  <tr key={c.key} data-check={c.key}>
                    <td>{c.name}</td>
                    <td className="num mono">{found}</td>
                    <td className="num mono">{of}</td>
                    <td className="num mono">{c.value}</td>
                    <td>{c.threshold}</td>
                    <td className={mark === "fail" ? "hc-fail" : undefined} data-testid="check-result">
                      {mark === "pass" ? "✓ " : mark === "fail" ? "✗ " : ""}
                      {labelOf(MARK_LABELS, mark)}
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        )}
      </div>
      <dl className="hc-metrics" data-testid="health-metrics">
        <dt>Items not linked</dt>
        <dd data-testid="items-not-linked">
          {h.itemsNotLinked} of {h.itemsTotal}
        </dd>
        <dt>Bills without curves</dt>
        <dd data-testid="bills-without-curves">
          {h.billsWithoutCurves.length === 0 ? (
            "None"
          ) : (
            <ul>
              {h.billsWithoutCurves.map((b) => (
                <li key={b}>{b}</li>
              ))}
            </ul>
          )}
        </dd>
        <dt>Cost loaded</dt>
        <dd className="num mono">{money(h.costLoaded)}</dd>
        <dt>BoQ total</dt>
        <dd className="num mono">{money(h.boqTotal)}</dd>
        <dt>Difference</dt>
        <dd className="num mono" data-testid="cost-difference">
          {money(h.costDifference)}
        </dd>
      </dl>
    </div>
  );
}
