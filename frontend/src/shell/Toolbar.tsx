import type { ModuleDef, StageDef } from "../generated/bindings";
import { Icon } from "../lib/ui/icons";
import { CommandLine } from "./CommandLine";
import type { CommandPlace, WindowWords } from "../lib/commandLine";
import { ProjectChips } from "./ProjectChips";
import type { OpenProject } from "../lib/shellApi";

export function Toolbar(props: {
  windows: ModuleDef[];
  catalogue: ModuleDef[];
  stages: StageDef[];
  places: readonly CommandPlace[];
  words: WindowWords;
  onOpen: (key: string, intent?: string) => void;
  onAction: (action: string) => void;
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
      <CommandLine
        windows={props.windows}
        catalogue={props.catalogue}
        places={props.places}
        words={props.words}
        stages={props.stages}
        onOpen={props.onOpen}
        onAction={props.onAction}
        focusSignal={props.commandSignal}
      />
      <ProjectChips openProjects={props.openProjects} onCloseProject={props.onCloseProject} onActivateProject={props.onActivateProject} />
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
