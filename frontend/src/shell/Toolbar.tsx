import type { ModuleDef, StageDef } from "../generated/bindings";
import { Icon } from "../lib/ui/icons";
import { CommandLine } from "./CommandLine";
import type { OpenProject } from "../lib/shellApi";

export function Toolbar(props: {
  windows: ModuleDef[];
  catalogue: ModuleDef[];
  stages: StageDef[];
  onOpen: (key: string) => void;
  commandSignal: number;
  openProjects: OpenProject[];
  onCloseProject: (id: number) => void;
  onActivateProject: (id: number) => void;
  onToggleNavigator: () => void;
  onToggleDetails: () => void;
  onRefresh: () => void;
  onLock: () => void;
}) {
  return (
    <div className="toolbar" role="toolbar" aria-label="Toolbar">
      <button type="button" className="tb-btn" title="Navigator" aria-label="Navigator" onClick={props.onToggleNavigator}>
        <Icon name="menu" />
      </button>
      <CommandLine windows={props.windows} catalogue={props.catalogue} stages={props.stages} onOpen={props.onOpen} focusSignal={props.commandSignal} />
      <div className="tb-projects" aria-label="Open projects" data-testid="open-projects">
        {props.openProjects.length === 0 ? (
          <span className="tb-noproject">
            <Icon name="project" size={14} /> No project open
          </span>
        ) : (
          props.openProjects.map((p, i) => (
            // The first is the project the windows work on; a click on another makes it so.
            <span key={p.id} className={i === 0 ? "chip is-active" : "chip"} title={p.name}>
              <button
                type="button"
                className="chip-main"
                aria-pressed={i === 0}
                title={i === 0 ? `${p.code} is the project the windows work on` : `Work on ${p.code}`}
                onClick={() => props.onActivateProject(p.id)}
              >
                <Icon name="project" size={13} />
                <span className="chip-code">{p.code}</span>
                <span className="chip-name">{p.name}</span>
              </button>
              <button type="button" className="chip-x" aria-label={`Close ${p.code}`} onClick={() => props.onCloseProject(p.id)}>
                <Icon name="close" size={11} />
              </button>
            </span>
          ))
        )}
      </div>
      <div className="tb-spacer" />
      <button type="button" className="tb-btn" title="Refresh" aria-label="Refresh" onClick={props.onRefresh}>
        <Icon name="refresh" />
      </button>
      <button type="button" className="tb-btn" title="Details pane" aria-label="Details pane" onClick={props.onToggleDetails}>
        <Icon name="panel" />
      </button>
      <button type="button" className="tb-btn" title="Lock" aria-label="Lock" onClick={props.onLock}>
        <Icon name="lock" />
      </button>
    </div>
  );
}
