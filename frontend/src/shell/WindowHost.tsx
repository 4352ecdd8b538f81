// The active window under a slim title bar, or the start page when none is.
import type { ModuleDef, Session, StageDef, WorkspaceInfo } from "../generated/bindings";
import { windowFor } from "../windows/registry";
import { mountKey, type ActiveWindow } from "./activeWindow";

export function WindowHost(props: { module: ModuleDef | null; active: ActiveWindow | null; stages: StageDef[]; session: Session; workspace: WorkspaceInfo }) {
  const m = props.module;
  if (!m || !props.active) return <StartPage session={props.session} workspace={props.workspace} />;
  const access = props.session.modules[m.key] === "write" ? "write" : "read";
  const Window = windowFor(m.key);
  const stage = props.stages.find((s) => s.no === m.stage);
  return (
    <section className="win" aria-label={m.title} data-testid="active-window" data-key={m.key}>
      <header className="win-head">
        <div className="win-crumb">{stage ? `${stage.no} · ${stage.title}` : ""}</div>
        <div className="win-title-row">
          <h1 className="win-title">{m.title}</h1>
          <span className="win-alias">{m.alias}</span>
          {access === "read" && <span className="tag tag-ro">Read only</span>}
          {props.session.edition === "viewer" && access === "write" && <span className="tag tag-ro">Viewer edition</span>}
        </div>
      </header>
      <div className="win-body">
        <Window key={mountKey(props.active)} module={m} access={access} intent={props.active.intent} />
      </div>
    </section>
  );
}

function StartPage(props: { session: Session; workspace: WorkspaceInfo }) {
  return (
    <section className="start" data-testid="start-page">
      <div className="start-inner">
        <div className="win-crumb">{props.workspace.name}</div>
        <h1 className="start-title">Good to see you, {props.session.name}.</h1>
        <p className="muted">Choose a window in the navigator, or go straight to one from the command line.</p>
        <dl className="start-keys">
          <dt>
            <kbd>Ctrl</kbd> <kbd>K</kbd>
          </dt>
          <dd>Command line: type an alias such as BOQ or IPC, or part of a window's title</dd>
          <dt>
            <kbd>F10</kbd>
          </dt>
          <dd>Menu bar; arrow keys move between menus and entries</dd>
          <dt>
            <kbd>↑</kbd> <kbd>↓</kbd>
          </dt>
          <dd>Move through the navigator; Enter opens a window</dd>
        </dl>
      </div>
    </section>
  );
}
