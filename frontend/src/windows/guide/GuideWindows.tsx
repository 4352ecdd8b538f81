// The role task checklist and the user guide. The checklist lists the windows
// this user's roles open, in the order the work is done, each with what to
// do there, within the user's reach (the report list says which reports),
// and a tick kept in the user's settings for the active project. The guide
// walks the whole workflow from set-up to the final account: each window
// with what it needs and what it gives.
import type { ReactNode } from "react";
import { listReports, type WindowKey } from "../../generated/bindings";
import { useAsync } from "../../lib/useAsync";
import { labelOf, WINDOW_KEY_LABELS, WORKFLOW_PHASE_LABELS } from "../../lib/labels";
import { useShell, type WindowProps } from "../../lib/shellApi";
import { singleProject } from "../../lib/singleProject";
import { WindowFrame } from "../../lib/ui/WindowFrame";
import { byPhase, checklistFor, checklistKey, tickedOf, todoFor, toggled, type PhaseSteps, type Reach } from "./guideModel";
import { PHASE_INTROS, WORKFLOW, type WorkflowStep } from "./workflow";
import "./guide.css";

// A window by its title in the catalogue.
function useTitle(): (key: WindowKey) => string {
  const { catalogue } = useShell();
  return (key) => catalogue.modules.find((m) => m.key === key)?.title ?? labelOf(WINDOW_KEY_LABELS, key);
}

function OpenButton(props: { window: WindowKey; title: string }) {
  const shell = useShell();
  if (shell.access(props.window) === "none") return null;
  return (
    <button type="button" className="btn" aria-label={`Open ${props.title}`} onClick={() => shell.openWindow(props.window)}>
      Open
    </button>
  );
}

// A block a phase, numbered in workflow order; `step` draws each window's line.
// The guide gives each phase its introduction and each window a block of lines.
function Phases(props: { phases: PhaseSteps[]; guide?: boolean; step: (s: WorkflowStep) => ReactNode }) {
  return (
    <>
      {props.phases.map((p, i) => (
        <section key={p.phase} className="gd-phase" aria-label={WORKFLOW_PHASE_LABELS[p.phase]}>
          <h3>
            {i + 1}. {WORKFLOW_PHASE_LABELS[p.phase]}
          </h3>
          {props.guide && <p className="muted">{PHASE_INTROS[p.phase]}</p>}
          <ol className={props.guide ? "gd-list gd-guide" : "gd-list"}>
            {p.steps.map((s) => (
              <li key={s.window} data-window={s.window}>
                {props.step(s)}
              </li>
            ))}
          </ol>
        </section>
      ))}
    </>
  );
}

export function RoleChecklistWindow(_props: WindowProps) {
  const shell = useShell();
  const title = useTitle();
  const phases = checklistFor(shell.access);
  // The lines wait for the user's report list, so none names a report out of reach.
  const reports = useAsync(() =>
    listReports().then(
      (defs) => defs.map((d) => d.key),
      () => [],
    ),
  );
  const reach: Reach | null = reports.value ? { canWrite: shell.canWrite, reports: reports.value } : null;
  const { project, message } = singleProject(shell.openProjects, "to tick off its tasks");
  const key = project ? checklistKey(project.id) : null;
  const ticked = key ? tickedOf(shell.userSettings[key]) : [];
  const all = phases.flatMap((p) => p.steps);
  const done = all.filter((s) => ticked.includes(s.window)).length;
  const tick = (window: WindowKey) => {
    if (key) void shell.saveUserSetting(key, toggled(ticked, window)).catch(() => undefined);
  };
  return (
    <WindowFrame testId="checklist-window">
      <div className="aw-bar" role="toolbar" aria-label="Checklist">
        {project ? (
          <>
            <span>
              Tasks on <strong className="mono">{project.code}</strong> {project.name}:
            </span>
            <span data-testid="checklist-progress">
              <strong>{done}</strong> of {all.length} done
            </span>
          </>
        ) : (
          <span className="muted" data-testid="no-project">
            {message}
          </span>
        )}
      </div>
      <div className="aw-scroll gd-body">
        {reach && (
          <Phases
            phases={phases}
            step={(s) => (
              <>
                <label className="check gd-check">
                  <input type="checkbox" checked={ticked.includes(s.window)} onChange={() => tick(s.window)} disabled={!key} />
                  <span>
                    <span className="gd-title">{title(s.window)}</span>
                    <span className="gd-todo">{todoFor(s, shell.access(s.window), reach)}</span>
                  </span>
                </label>
                <OpenButton window={s.window} title={title(s.window)} />
              </>
            )}
          />
        )}
      </div>
    </WindowFrame>
  );
}

export function UserGuideWindow(_props: WindowProps) {
  const title = useTitle();
  return (
    <WindowFrame testId="guide-window">
      <div className="aw-scroll gd-body">
        <p className="muted">
          The work of a contract, from the tender to the final account, in the order it is done: each window with what to do there, what it needs first and what it
          gives the windows after it. The windows your roles open have an Open button; the command line (Ctrl+K) opens one by its alias.
        </p>
        <Phases
          phases={byPhase(WORKFLOW)}
          guide
          step={(s) => (
            <>
              <div className="gd-step-head">
                <span className="gd-title">{title(s.window)}</span>
                <OpenButton window={s.window} title={title(s.window)} />
              </div>
              <p className="gd-todo">{s.todo}</p>
              <dl className="gd-io">
                <dt>Needs</dt>
                <dd>{s.needs}</dd>
                <dt>Gives</dt>
                <dd>{s.gives}</dd>
              </dl>
            </>
          )}
        />
      </div>
    </WindowFrame>
  );
}
