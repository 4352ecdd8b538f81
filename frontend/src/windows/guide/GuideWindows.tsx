// The role task checklist and the user guide: the stages of a contract's life
// with the windows this user may open in each, and a way to open them. The
// checklist keeps its ticks in the user's settings, so they are there again
// after signing in elsewhere. Neither calls the back end itself.
import type { ReactNode } from "react";
import type { ModuleDef } from "../../generated/bindings";
import { ACCESS_LABELS, labelOf } from "../../lib/labels";
import { useShell, type WindowProps } from "../../lib/shellApi";
import { WindowFrame } from "../../lib/ui/WindowFrame";
import { stagesFor, tickedOf, toggled, type StageWindows } from "./guideModel";
import "./guide.css";

function OpenButton(props: { module: ModuleDef }) {
  const shell = useShell();
  return (
    <button type="button" className="btn" aria-label={`Open ${props.module.title}`} onClick={() => shell.openWindow(props.module.key)}>
      Open
    </button>
  );
}

// A block a stage, a line a window, drawn by `line`.
function Stages(props: { stages: StageWindows[]; line: (m: ModuleDef) => ReactNode }) {
  return (
    <>
      {props.stages.map((s) => (
        <section key={s.stage.no} className="gd-stage" aria-label={s.stage.title}>
          <h3>
            {s.stage.no}. {s.stage.title}
          </h3>
          <ul className="gd-list">
            {s.modules.map((m) => (
              <li key={m.key} data-window={m.key}>
                {props.line(m)}
              </li>
            ))}
          </ul>
        </section>
      ))}
    </>
  );
}

export function RoleChecklistWindow(_props: WindowProps) {
  const shell = useShell();
  const stages = stagesFor(shell.catalogue, shell.access);
  const ticked = tickedOf(shell.userSettings["checklist"]);
  const all = stages.flatMap((s) => s.modules);
  const done = all.filter((m) => ticked.includes(m.key)).length;
  const tick = (m: ModuleDef) => {
    void shell.saveUserSetting("checklist", toggled(ticked, m.key)).catch(() => undefined);
  };
  return (
    <WindowFrame testId="checklist-window">
      <div className="aw-bar" role="toolbar" aria-label="Checklist">
        <span data-testid="checklist-progress">
          <strong>{done}</strong> of {all.length} done
        </span>
      </div>
      <div className="aw-scroll gd-body">
        <Stages
          stages={stages}
          line={(m) => (
            <>
              <label className="check">
                <input type="checkbox" checked={ticked.includes(m.key)} onChange={() => tick(m)} />
                {m.title}
              </label>
              <OpenButton module={m} />
            </>
          )}
        />
      </div>
    </WindowFrame>
  );
}

export function UserGuideWindow(_props: WindowProps) {
  const shell = useShell();
  const stages = stagesFor(shell.catalogue, shell.access);
  return (
    <WindowFrame testId="guide-window">
      <div className="aw-scroll gd-body">
        <p className="muted">
          The work of a contract runs through these stages in order. Each lists the windows you may open; the command line (Ctrl+K) opens one by its alias.
        </p>
        <Stages
          stages={stages}
          line={(m) => (
            <>
              <span className="gd-title">{m.title}</span>
              <span className="muted mono">{m.alias}</span>
              <span className="muted">{labelOf(ACCESS_LABELS, shell.access(m.key))}</span>
              <OpenButton module={m} />
            </>
          )}
        />
      </div>
    </WindowFrame>
  );
}
