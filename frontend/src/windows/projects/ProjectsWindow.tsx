// Projects (EPS): the enterprise project structure with its projects, where
// projects are made, edited, given members and opened; and, on its second
// tab, the workspace's project defaults.
import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent, type MutableRefObject } from "react";
import {
  addEpsNode,
  deleteEpsNode,
  getEpsTree,
  listProjectMembers,
  moveEpsNode,
  renameEpsNode,
  type EpsNode,
  type EpsTree,
  type ProjectMember,
  type ProjectSummary,
} from "../../generated/bindings";
import { errorMessage } from "../../lib/errors";
import { CONTRACT_TYPE_LABELS, labelOf, PROJECT_STATUS_LABELS, MEMBER_ROLE_LABELS } from "../../lib/labels";
import { Icon } from "../../lib/ui/icons";
import { Notice } from "../../lib/ui/Notice";
import { useOnReturn, useShell, type WindowProps } from "../../lib/shellApi";
import { shortTimestamp } from "../../lib/format";
import { MoveNodeDialog, NodeNameDialog } from "./EpsDialogs";
import { ConfirmDialog } from "../../lib/ui/ConfirmDialog";
import { nodePath, treeRows, type TreeRow } from "../../lib/epsTree";
import { CopyProjectDialog } from "./CopyProjectDialog";
import { DeleteProjectDialog } from "./DeleteProjectDialog";
import { MembersDialog } from "./MembersDialog";
import { ProjectDefaultsPanel } from "./ProjectDefaultsPanel";
import { ProjectDialog } from "./ProjectDialog";
import { withActive } from "../../lib/singleProject";
import { Notices } from "../../lib/ui/Notices";
import { WindowFrame, WindowTabs, useWindowTab, type WindowTab } from "../../lib/ui/WindowFrame";
import { Toolbar } from "../../lib/ui/Toolbar";
import { SEPARATOR } from "../../lib/ui/PopupMenu";

type Tab = "eps" | "defaults";
const TABS: WindowTab<Tab>[] = [
  { key: "eps", title: "EPS & projects" },
  { key: "defaults", title: "Project defaults" },
];
type Selection = { kind: "node"; id: number } | { kind: "project"; id: number } | null;
type Open =
  | { kind: "addNode"; parent: EpsNode | null }
  | { kind: "rename"; node: EpsNode }
  | { kind: "move"; node: EpsNode }
  | { kind: "deleteNode"; node: EpsNode }
  | { kind: "project"; projectId: number | null; epsNodeId: number }
  | { kind: "members"; project: ProjectSummary }
  | { kind: "copy"; project: ProjectSummary }
  | { kind: "deleteProject"; project: ProjectSummary }
  | null;

// Opened with this intent (the start page's first step), the window asks for
// a new project as soon as it knows where to put it.
const NEW_PROJECT_INTENT = "new_project";

export function ProjectsWindow(props: WindowProps) {
  const [tab, setTab] = useWindowTab(TABS, props.intent);
  // The question is asked once a turn: the tree panel mounts again after a
  // visit to the other tab, and a dialog cancelled stays cancelled.
  const asked = useRef(false);
  return (
    <WindowFrame testId="projects-window">
      <WindowTabs tabs={TABS} tab={tab} onTab={setTab} />
      {tab === "eps" ? (
        <EpsPanel newProject={props.intent === NEW_PROJECT_INTENT} asked={asked} />
      ) : (
        <div className="aw-scroll">
          <ProjectDefaultsPanel />
        </div>
      )}
    </WindowFrame>
  );
}

function EpsPanel(props: { newProject: boolean; asked: MutableRefObject<boolean> }) {
  const shell = useShell();
  const canWrite = shell.canWrite("projects");
  const [tree, setTree] = useState<EpsTree | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [collapsed, setCollapsed] = useState<Set<number>>(new Set());
  const [selected, setSelected] = useState<Selection>(null);
  const [open, setOpen] = useState<Open>(null);

  const reload = useCallback(async () => {
    try {
      setTree(await getEpsTree());
      setError(null);
    } catch (e) {
      setError(errorMessage(e));
    }
  }, []);
  useEffect(() => {
    void reload();
  }, [reload]);
  // Back from another window, where projects may have been made or changed.
  useOnReturn(() => void reload());

  const rows = useMemo(() => (tree ? treeRows(tree.nodes, tree.projects, collapsed) : []), [tree, collapsed]);
  const node = selected?.kind === "node" ? (tree?.nodes.find((n) => n.id === selected.id) ?? null) : null;
  const project = selected?.kind === "project" ? (tree?.projects.find((p) => p.id === selected.id) ?? null) : null;
  // New projects go into the selected node, or the node of the selected project.
  const targetNode = node?.id ?? project?.epsNodeId ?? tree?.nodes.find((n) => n.parentId === null)?.id ?? null;

  const { asked } = props;
  useEffect(() => {
    if (!props.newProject || asked.current || !canWrite || targetNode === null) return;
    asked.current = true;
    setOpen({ kind: "project", projectId: null, epsNodeId: targetNode });
  }, [props.newProject, canWrite, targetNode, asked]);

  const isOpen = (id: number) => shell.openProjects.some((p) => p.id === id);
  const openProject = (p: ProjectSummary) => {
    shell.setOpenProjects(withActive(shell.openProjects, { id: p.id, code: p.code, name: p.name }));
    shell.notify(`${p.code} is open.`);
  };
  // The contract terms (retention, advance, VAT, the cut-off day) live with
  // the payment calendar; they are reached from here on the project opened.
  const canTerms = shell.access("ipc_calendar") !== "none";
  const openTerms = (p: ProjectSummary) => {
    shell.setOpenProjects(withActive(shell.openProjects, { id: p.id, code: p.code, name: p.name }));
    shell.openWindow("ipc_calendar", "terms");
  };
  const toggle = (id: number, to?: boolean) => {
    const next = new Set(collapsed);
    const willOpen = to ?? next.has(id);
    if (willOpen) next.delete(id);
    else next.add(id);
    setCollapsed(next);
  };
  const closeAnd = (sel?: Selection) => () => {
    setOpen(null);
    if (sel !== undefined) setSelected(sel);
    void reload();
  };

  // Up and Down walk the rows, Left and Right fold nodes, Enter opens a
  // project, F2 renames a node and Delete deletes what is selected.
  const onKeyDown = (e: KeyboardEvent<HTMLElement>) => {
    const i = rows.findIndex((r) =>
      r.kind === "node" ? selected?.kind === "node" && r.node.id === selected.id : selected?.kind === "project" && r.project.id === selected.id,
    );
    const row = rows[i];
    const pick = (r: TreeRow | undefined) => r && setSelected(r.kind === "node" ? { kind: "node", id: r.node.id } : { kind: "project", id: r.project.id });
    if (e.key === "ArrowDown") pick(rows[Math.min(i + 1, rows.length - 1)]);
    else if (e.key === "ArrowUp") pick(rows[Math.max(i - 1, 0)]);
    else if (e.key === "Home") pick(rows[0]);
    else if (e.key === "End") pick(rows[rows.length - 1]);
    else if (e.key === "ArrowRight" && row?.kind === "node") toggle(row.node.id, true);
    else if (e.key === "ArrowLeft" && row?.kind === "node") toggle(row.node.id, false);
    else if (e.key === "Enter" && row?.kind === "project") openProject(row.project);
    else if (e.key === "Enter" && row?.kind === "node") toggle(row.node.id);
    else if (e.key === "F2" && row?.kind === "node" && canWrite) setOpen({ kind: "rename", node: row.node });
    else if (e.key === "Delete" && row && canWrite)
      setOpen(row.kind === "node" ? { kind: "deleteNode", node: row.node } : { kind: "deleteProject", project: row.project });
    else return;
    e.preventDefault();
  };

  useEffect(() => {
    document.querySelector(".eps-row[aria-selected='true']")?.scrollIntoView({ block: "nearest" });
  }, [selected]);

  return (
    <>
      <Toolbar
        label="EPS actions"
        items={
          canWrite
            ? [
                { label: "Add node", disabled: !node, action: () => node && setOpen({ kind: "addNode", parent: node }) },
                { label: "Add top-level node", action: () => setOpen({ kind: "addNode", parent: null }) },
                { label: "Rename", disabled: !node, action: () => node && setOpen({ kind: "rename", node }) },
                { label: "Move", disabled: !node, action: () => node && setOpen({ kind: "move", node }) },
                { label: "Delete node", disabled: !node, action: () => node && setOpen({ kind: "deleteNode", node }) },
                SEPARATOR,
                {
                  label: "New project",
                  tone: "primary",
                  disabled: targetNode === null,
                  action: () => targetNode !== null && setOpen({ kind: "project", projectId: null, epsNodeId: targetNode }),
                },
                { label: "Copy project…", disabled: !project, action: () => project && setOpen({ kind: "copy", project }) },
              ]
            : []
        }
        end={
          <button type="button" className="btn btn-quiet" onClick={() => void reload()} title="Refresh">
            <Icon name="refresh" size={14} /> Refresh
          </button>
        }
      />
      <Notices error={error} errorId="window-error" />
      <div className="aw-split">
        <div className="aw-pane">
          {tree && (
            <ul className="eps" role="tree" aria-label="EPS" tabIndex={0} onKeyDown={onKeyDown} data-testid="eps-tree">
              {rows.map((r) =>
                r.kind === "node" ? (
                  <li
                    key={`n${r.node.id}`}
                    role="treeitem"
                    aria-expanded={r.hasChildren ? r.open : undefined}
                    aria-selected={selected?.kind === "node" && selected.id === r.node.id}
                    className="eps-row eps-node"
                    style={{ paddingLeft: 10 + r.depth * 18 }}
                    data-node={r.node.name}
                    onClick={() => setSelected({ kind: "node", id: r.node.id })}
                    onDoubleClick={() => toggle(r.node.id)}
                  >
                    <button
                      type="button"
                      tabIndex={-1}
                      className={`eps-fold${r.open ? " is-open" : ""}`}
                      aria-label={r.open ? "Collapse" : "Expand"}
                      style={{ visibility: r.hasChildren ? "visible" : "hidden" }}
                      onClick={(e) => {
                        e.stopPropagation();
                        toggle(r.node.id);
                      }}
                    >
                      <Icon name="chevron" size={12} />
                    </button>
                    <Icon name="folder" size={15} />
                    <span className="eps-name">{r.node.name}</span>
                  </li>
                ) : (
                  <li
                    key={`p${r.project.id}`}
                    role="treeitem"
                    aria-selected={selected?.kind === "project" && selected.id === r.project.id}
                    className="eps-row eps-project"
                    style={{ paddingLeft: 28 + r.depth * 18 }}
                    data-project={r.project.code}
                    onClick={() => setSelected({ kind: "project", id: r.project.id })}
                    onDoubleClick={() => openProject(r.project)}
                  >
                    <Icon name="project" size={15} />
                    <span className="eps-code mono">{r.project.code}</span>
                    <span className="eps-name">{r.project.name}</span>
                    <span className={`eps-status st-${r.project.status}`}>{labelOf(PROJECT_STATUS_LABELS, r.project.status)}</span>
                    {isOpen(r.project.id) && <span className="tag">open</span>}
                  </li>
                ),
              )}
            </ul>
          )}
          {tree && tree.projects.length === 0 && (
            <p className="aw-empty">{canWrite ? "No projects yet. Choose a node and make one with New project." : "You are not a member of any project yet."}</p>
          )}
        </div>
        <aside className="aw-pane aw-side" aria-label="Selection" data-testid="eps-side">
          {project ? (
            <ProjectSide
              project={project}
              path={tree ? nodePath(tree.nodes, project.epsNodeId) : ""}
              canWrite={canWrite}
              isOpen={isOpen(project.id)}
              onOpen={() => openProject(project)}
              onEdit={() => setOpen({ kind: "project", projectId: project.id, epsNodeId: project.epsNodeId })}
              onMembers={() => setOpen({ kind: "members", project })}
              onTerms={canTerms ? () => openTerms(project) : undefined}
              onDelete={() => setOpen({ kind: "deleteProject", project })}
            />
          ) : node && tree ? (
            <>
              <h2>{node.name}</h2>
              <p className="muted">{nodePath(tree.nodes, node.id)}</p>
              <dl className="kv">
                <dt>Nodes below</dt>
                <dd>{tree.nodes.filter((n) => n.parentId === node.id).length}</dd>
                <dt>Projects</dt>
                <dd>{tree.projects.filter((p) => p.epsNodeId === node.id).length}</dd>
              </dl>
            </>
          ) : (
            <p className="muted">Choose a node or a project. Double-click a project, or press Enter, to open it.</p>
          )}
        </aside>
      </div>

      {open?.kind === "addNode" && (
        <NodeNameDialog
          title={open.parent ? "Add node" : "Add top-level node"}
          action="Add node"
          initial=""
          note={open.parent && tree ? `Under ${nodePath(tree.nodes, open.parent.id)}` : undefined}
          save={async (name) => {
            const made = await addEpsNode({ parentId: open.parent?.id ?? null, name });
            if (open.parent) toggle(open.parent.id, true);
            setSelected({ kind: "node", id: made.id });
          }}
          onDone={closeAnd()}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "rename" && (
        <NodeNameDialog
          title="Rename node"
          action="Rename"
          initial={open.node.name}
          save={(name) => renameEpsNode({ id: open.node.id, name })}
          onDone={closeAnd()}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "move" && tree && (
        <MoveNodeDialog
          node={open.node}
          nodes={tree.nodes}
          save={(parentId) => moveEpsNode({ id: open.node.id, parentId })}
          onDone={closeAnd()}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "deleteNode" && (
        <ConfirmDialog
          title="Delete node"
          text={`Delete the node “${open.node.name}”? Only an empty node can be deleted.`}
          action="Delete node"
          run={() => deleteEpsNode({ id: open.node.id })}
          onDone={closeAnd(null)}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "project" && tree && (
        <ProjectDialog
          projectId={open.projectId}
          epsNodeId={open.epsNodeId}
          currency={shell.workspace.defaultCurrency}
          nodes={tree.nodes}
          onTerms={canTerms && open.projectId === null ? openTerms : undefined}
          onSaved={(p) => {
            const opened = shell.openProjects.map((o) => (o.id === p.id ? { id: p.id, code: p.code, name: p.name } : o));
            if (opened.some((o, i) => o !== shell.openProjects[i])) shell.setOpenProjects(opened);
            closeAnd({ kind: "project", id: p.id })();
          }}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "copy" && (
        <CopyProjectDialog project={open.project} onDone={(copy) => closeAnd({ kind: "project", id: copy.id })()} onClose={() => setOpen(null)} />
      )}
      {open?.kind === "members" && <MembersDialog project={open.project} selfId={shell.session.userId} onDone={closeAnd()} onClose={() => setOpen(null)} />}
      {open?.kind === "deleteProject" && (
        <DeleteProjectDialog
          project={open.project}
          onDeleted={() => {
            shell.setOpenProjects(shell.openProjects.filter((o) => o.id !== open.project.id));
            closeAnd(null)();
          }}
          onClose={() => setOpen(null)}
        />
      )}
    </>
  );
}

function ProjectSide(props: {
  project: ProjectSummary;
  path: string;
  canWrite: boolean;
  isOpen: boolean;
  onOpen: () => void;
  onEdit: () => void;
  onMembers: () => void;
  onDelete: () => void;
  onTerms?: () => void;
}) {
  const p = props.project;
  const [members, setMembers] = useState<ProjectMember[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    setMembers(null);
    listProjectMembers({ id: p.id }).then(
      (m) => live && setMembers(m),
      (e) => live && setError(errorMessage(e)),
    );
    return () => {
      live = false;
    };
  }, [p.id, p.version, props.project]);
  const or = (t: string | null) => (t ? t : "—");
  return (
    <>
      <div className="side-kicker mono">{p.code}</div>
      <h2>{p.name}</h2>
      <p className="muted">{props.path}</p>
      <div className="side-actions">
        <button type="button" className="btn btn-primary" onClick={props.onOpen} disabled={props.isOpen}>
          Open project
        </button>
        {props.canWrite && (
          <>
            <button type="button" className="btn" onClick={props.onEdit}>
              Edit
            </button>
            <button type="button" className="btn" onClick={props.onMembers}>
              Members
            </button>
            <button type="button" className="btn btn-danger" onClick={props.onDelete}>
              Delete
            </button>
          </>
        )}
        {props.onTerms && (
          <button type="button" className="btn" onClick={props.onTerms} title="Retention, advance, VAT and the cut-off calendar">
            Contract terms…
          </button>
        )}
      </div>
      <h3>Contract</h3>
      <dl className="kv">
        <dt>Client</dt>
        <dd>{or(p.client)}</dd>
        <dt>Consultant</dt>
        <dd>{or(p.consultant)}</dd>
        <dt>Contractor</dt>
        <dd>{or(p.contractor)}</dd>
        <dt>Contract type</dt>
        <dd>{labelOf(CONTRACT_TYPE_LABELS, p.contractType)}</dd>
        <dt>Currency</dt>
        <dd className="mono">{p.currency}</dd>
        <dt>Status</dt>
        <dd>{labelOf(PROJECT_STATUS_LABELS, p.status)}</dd>
        <dt>Start</dt>
        <dd>{or(p.start)}</dd>
        <dt>Completion</dt>
        <dd>{or(p.completion)}</dd>
        <dt>Data date</dt>
        <dd>{or(p.dataDate)}</dd>
        <dt>Version</dt>
        <dd>{p.version}</dd>
        <dt>Updated</dt>
        <dd>{shortTimestamp(p.updatedAt)}</dd>
      </dl>
      <h3>Members</h3>
      {error && <Notice tone="error">{error}</Notice>}
      {members && (
        <ul className="details-list" data-testid="member-list">
          {members.map((m) => (
            <li key={m.userId}>
              {m.name} <span className="mono muted">{m.username}</span> {m.role === "owner" && <span className="tag">{MEMBER_ROLE_LABELS.owner}</span>}
            </li>
          ))}
        </ul>
      )}
    </>
  );
}
