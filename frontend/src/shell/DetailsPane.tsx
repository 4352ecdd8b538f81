// The details pane: the active window's own details on top, then the open
// projects, the workspace and the signed-in user.
import type { ModuleDef, Session, StageDef, WorkspaceInfo } from "../generated/bindings";
import type { OpenProject } from "../lib/shellApi";
import { EDITION_LABELS, labelOf, roleLabels } from "../lib/labels";

export function DetailsPane(props: {
  module: ModuleDef | null;
  stages: StageDef[];
  session: Session;
  workspace: WorkspaceInfo;
  openProjects: OpenProject[];
  targetRef: (el: HTMLDivElement | null) => void;
}) {
  const m = props.module;
  const access = m ? props.session.modules[m.key] : undefined;
  return (
    <aside className="details" aria-label="Details" data-testid="details-pane">
      {m && (
        <section className="details-sec">
          <h3>Window</h3>
          <dl className="kv">
            <dt>Title</dt>
            <dd>{m.title}</dd>
            <dt>Stage</dt>
            <dd>{props.stages.find((s) => s.no === m.stage)?.title}</dd>
            <dt>Alias</dt>
            <dd className="mono">{m.alias}</dd>
            <dt>Access</dt>
            <dd>{access === "write" ? (props.session.edition === "viewer" ? "Read (viewer edition)" : "Read and write") : "Read only"}</dd>
            <dt>Project</dt>
            <dd>{m.needsProject ? "Works on one open project" : "Not tied to a project"}</dd>
          </dl>
        </section>
      )}
      <div ref={props.targetRef} className="details-window" />
      <section className="details-sec">
        <h3>Open projects</h3>
        {props.openProjects.length === 0 ? (
          <p className="muted">None. Open projects from Projects (EPS).</p>
        ) : (
          <ul className="details-list">
            {props.openProjects.map((p) => (
              <li key={p.id}>
                <span className="mono">{p.code}</span> {p.name}
              </li>
            ))}
          </ul>
        )}
      </section>
      <section className="details-sec">
        <h3>Workspace</h3>
        <dl className="kv">
          <dt>Name</dt>
          <dd>{props.workspace.name}</dd>
          <dt>File</dt>
          <dd className="mono" title={props.workspace.path}>
            {props.workspace.fileName}
          </dd>
          <dt>Currency</dt>
          <dd>{props.workspace.defaultCurrency}</dd>
          {props.workspace.country && (
            <>
              <dt>Country</dt>
              <dd>{props.workspace.country}</dd>
            </>
          )}
          <dt>Schema</dt>
          <dd>{props.workspace.schemaVersion}</dd>
        </dl>
      </section>
      <section className="details-sec">
        <h3>Signed in</h3>
        <dl className="kv">
          <dt>Name</dt>
          <dd>{props.session.name}</dd>
          <dt>User name</dt>
          <dd className="mono">{props.session.username}</dd>
          <dt>Roles</dt>
          <dd>{roleLabels(props.session.roles) || "—"}</dd>
          <dt>Edition</dt>
          <dd>{labelOf(EDITION_LABELS, props.session.edition)}</dd>
        </dl>
      </section>
    </aside>
  );
}
