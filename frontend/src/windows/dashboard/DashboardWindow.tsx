// The cost dashboard of one or several projects at a cut-off: key figures,
// attention points, commentary and the sections in the user's order. The
// figures all come from the back end; the window arranges them, keeps the
// user's sections, exports the workbook and opens the windows behind a
// figure. It watches the shown projects' versions and reloads when one moves.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import {
  exportDashboard,
  getDashboard,
  getDashboardLayout,
  getEpsTree,
  projectVersionOf,
  saveDashboardLayout,
  type DashboardInputKind,
  type DashboardView,
  type DashSection,
  type Tile,
  type WindowKey,
} from "../../generated/bindings";
import { wholeDateOr } from "../../lib/dates";
import { errorMessage } from "../../lib/errors";
import { exportWorkbook } from "../../lib/fileSteps";
import { SECTION_KEYS } from "../../lib/labels";
import { reportMoney } from "../../lib/reportText";
import type { WindowProps } from "../../lib/shellApi";
import { useShell, useWindowShown } from "../../lib/shellApi";
import { Chart } from "../../lib/ui/Chart";
import { Dialog } from "../../lib/ui/Dialog";
import { DateInput } from "../../lib/ui/Field";
import { DialogButtons } from "../../lib/ui/FormDialog";
import { Notices } from "../../lib/ui/Notices";
import { ReportBlocks } from "../../lib/ui/ReportBlocks";
import { Toolbar } from "../../lib/ui/Toolbar";
import { WindowFrame } from "../../lib/ui/WindowFrame";
import { useSubmit } from "../../lib/useSubmit";
import { CHART_BOX, cashflowChart, cutoffSent, type CutoffChoice, labelledBlocks, sectionTitle, shownSections } from "./dashboardModel";
import { InputsDialog } from "./InputsDialog";
import { SectionsDialog } from "./SectionsDialog";
import "./dashboard.css";

interface ProjectEntry {
  id: number;
  code: string;
  name: string;
  currency: string;
}

const POLL_MS = 5000;

export function DashboardWindow(_props: WindowProps) {
  return (
    <WindowFrame testId="dashboard-window" className="dash">
      <Dashboard />
    </WindowFrame>
  );
}

function Dashboard() {
  const shell = useShell();
  const [projects, setProjects] = useState<ProjectEntry[]>([]);
  const [selected, setSelected] = useState<number[]>(() => shell.openProjects.map((p) => p.id));
  const [choice, setChoice] = useState<CutoffChoice>("latest");
  const [typed, setTyped] = useState("");
  // The typed date the view follows, once it is whole.
  const [dateSent, setDateSent] = useState("");
  const [view, setView] = useState<DashboardView | null>(null);
  const [visible, setVisible] = useState<string[]>([...SECTION_KEYS]);
  const [error, setError] = useState<string | null>(null);
  const [reload, setReload] = useState(0);
  const [picking, setPicking] = useState(false);
  const [choosing, setChoosing] = useState(false);
  const [inputs, setInputs] = useState<DashboardInputKind | null>(null);
  const [opening, setOpening] = useState<{ project: ProjectEntry; window: WindowKey } | null>(null);
  const lastVersions = useRef("");
  const acting = useSubmit();
  const { shown, returns } = useWindowShown();
  const checkedReturn = useRef(0);

  // The projects are read again on coming back from another window, where some may have been made.
  useEffect(() => {
    let live = true;
    getEpsTree()
      .then((t) => {
        if (!live) return;
        const list = t.projects.map((p) => ({ id: p.id, code: p.code, name: p.name, currency: p.currency }));
        setProjects(list);
        setSelected((s) => (s.length === 0 && list.length > 0 ? [list[0].id] : s));
      })
      .catch((e) => live && setError(errorMessage(e)));
    getDashboardLayout()
      .then((l) => live && setVisible(l.visible))
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [returns]);

  const cutoff = cutoffSent(choice, dateSent);
  const idsKey = JSON.stringify(selected);
  useEffect(() => {
    if (selected.length === 0) return;
    let live = true;
    getDashboard({ projectIds: selected, cutoff })
      .then((v) => {
        if (!live) return;
        performance.mark("dash:loaded");
        setView(v);
        lastVersions.current = JSON.stringify(v.versions);
        setError(null);
      })
      .catch((e) => live && setError(errorMessage(e)));
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [idsKey, cutoff, reload]);

  // For the front-end benchmark: the panels of a view are on screen.
  useEffect(() => {
    if (view) requestAnimationFrame(() => performance.mark("dash:painted"));
  }, [view]);

  // A change saved elsewhere to a shown project reloads the panels: looked
  // for at once on coming back from another window, then every few seconds
  // while the dashboard is in sight.
  useEffect(() => {
    if (selected.length === 0 || !shown) return;
    const check = () =>
      Promise.all(selected.map(async (id) => [id, await projectVersionOf({ projectId: id })]))
        .then((pairs) => {
          if (JSON.stringify(pairs) !== lastVersions.current) setReload((n) => n + 1);
        })
        .catch(() => undefined);
    if (returns !== checkedReturn.current) void check();
    checkedReturn.current = returns;
    const timer = window.setInterval(check, POLL_MS);
    return () => window.clearInterval(timer);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [idsKey, shown]);

  const saveVisible = useCallback((keys: string[]) => {
    setVisible(keys);
    setChoosing(false);
    saveDashboardLayout({ layout: { visible: keys } }).catch(() => undefined);
  }, []);

  const open = (window: WindowKey, projectId?: number) => {
    const target = projectId ?? view?.projectIds[0];
    const project = projects.find((p) => p.id === target);
    if (!project) return;
    const one = shell.openProjects;
    if (one.length === 1 && one[0].id === project.id) shell.openWindow(window);
    else setOpening({ project, window });
  };

  const single = view !== null && view.projectIds.length === 1;
  const canEdit = single && shell.canWrite("dashboard");
  const exportIt = () =>
    view && void exportWorkbook(shell, acting, `Cost dashboard ${view.cutoff}.xlsx`, (path) => exportDashboard({ projectIds: selected, cutoff, path }));

  return (
    <>
      <Toolbar
        label="Cost dashboard"
        start={
          <>
            <select aria-label="Project" value={selected.length === 1 ? String(selected[0]) : ""} onChange={(e) => setSelected([Number(e.target.value)])}>
              {selected.length !== 1 && <option value="">{selected.length} projects</option>}
              {projects.map((p) => (
                <option key={p.id} value={p.id}>
                  {p.code} — {p.name}
                </option>
              ))}
            </select>
            <button type="button" className="btn" onClick={() => setPicking(true)}>
              Projects…
            </button>
            <label className="dash-cutoff">
              Cut-off
              <select aria-label="Cut-off" value={choice} onChange={(e) => setChoice(e.target.value)}>
                <option value="latest">Latest (today)</option>
                {(view?.cutoffs ?? []).map(([no, date]) => (
                  <option key={`${no}-${date}`} value={date}>
                    IPC {no} — {date}
                  </option>
                ))}
                <option value="date">Date…</option>
              </select>
            </label>
            {choice === "date" && (
              <DateInput
                aria-label="Cut-off date"
                className="dash-date"
                value={typed}
                onChange={(v) => {
                  setTyped(v);
                  setDateSent((before) => wholeDateOr(v, before));
                }}
              />
            )}
          </>
        }
        items={[
          { label: "Sections…", action: () => setChoosing(true) },
          ...(single ? [{ label: "Inputs…", action: () => setInputs("early_warnings") }] : []),
          { label: "Export…", action: exportIt, disabled: view === null || acting.busy },
          { label: "⟲", action: () => setReload((n) => n + 1) },
        ]}
      />
      <Notices error={error ?? acting.error} dialogOpen={picking || choosing || inputs !== null || opening !== null} errorId="window-error" />
      {view && (
        <div className="dash-body">
          <h2 className="dash-title">{view.title}</h2>
          <p className="dash-sub">
            cut-off {view.cutoff} · {view.currency}
          </p>
          {shownSections(view, visible).map((s) => (
            <Panel
              key={s.key}
              section={s}
              view={view}
              canEdit={canEdit}
              onOpen={open}
              onEdit={(kind) => setInputs(kind)}
              onHide={() => saveVisible(visible.filter((k) => k !== s.key))}
            />
          ))}
        </div>
      )}
      {picking && <ProjectsDialog projects={projects} selected={selected} onChange={setSelected} onClose={() => setPicking(false)} />}
      {choosing && <SectionsDialog visible={visible} onApply={saveVisible} onClose={() => setChoosing(false)} />}
      {inputs !== null && single && (
        <InputsDialog
          projectId={view.projectIds[0]}
          canWrite={shell.canWrite("dashboard")}
          tab={inputs}
          onChanged={() => setReload((n) => n + 1)}
          onClose={() => setInputs(null)}
        />
      )}
      {opening && (
        <Dialog
          title="Open project"
          onClose={() => setOpening(null)}
          footer={
            <DialogButtons
              action="Open"
              onCancel={() => setOpening(null)}
              onAction={() => {
                const { project, window } = opening;
                setOpening(null);
                shell.setOpenProjects([{ id: project.id, code: project.code, name: project.name }]);
                shell.openWindow(window);
              }}
            />
          }
        >
          <p>
            Open {opening.project.code} — {opening.project.name} to see this?
          </p>
        </Dialog>
      )}
    </>
  );
}

function Panel(props: {
  section: DashSection;
  view: DashboardView;
  canEdit: boolean;
  onOpen: (window: WindowKey, projectId?: number) => void;
  onEdit: (kind: DashboardInputKind) => void;
  onHide: () => void;
}) {
  const s = props.section;
  const title = s.title || sectionTitle(s.key);
  return (
    <section className="dash-panel" data-testid={`dash-${s.key}`} aria-label={title}>
      <header className="dash-panel-head">
        <h3>{title}</h3>
        <span className="dash-panel-actions">
          {s.window && (
            <button type="button" className="btn btn-small" onClick={() => props.onOpen(s.window!)}>
              Open ›
            </button>
          )}
          {s.edit && props.canEdit && (
            <button type="button" className="btn btn-small" onClick={() => props.onEdit(s.edit!)}>
              Edit ›
            </button>
          )}
          <button type="button" className="btn btn-small" aria-label={`Hide ${title}`} onClick={props.onHide}>
            ✕
          </button>
        </span>
      </header>
      <PanelBody section={s} view={props.view} onOpen={props.onOpen} />
    </section>
  );
}

function PanelBody(props: { section: DashSection; view: DashboardView; onOpen: (window: WindowKey, projectId?: number) => void }) {
  const { section: s, view } = props;
  const chart = useMemo(() => (s.key === "cashflow" ? cashflowChart(s.blocks) : null), [s]);
  switch (s.key) {
    case "exec":
      return (
        <div className="dash-exec">
          {view.narrative.map((line, i) => (
            <p key={i}>{line}</p>
          ))}
          {view.remarks.length > 0 && (
            <>
              <h4>Management remarks</h4>
              {view.remarks.map((r, i) => (
                <p key={i}>{r}</p>
              ))}
            </>
          )}
        </div>
      );
    case "key":
      return (
        <div className="dash-tiles">
          {view.tiles.map((t) => (
            <TileButton key={t.key} tile={t} onOpen={props.onOpen} />
          ))}
        </div>
      );
    case "attention":
      if (view.alerts.length === 0) return <p className="aw-empty">Nothing needs attention.</p>;
      return (
        <ul className="dash-alerts">
          {view.alerts.map((a, i) => (
            <li key={i}>
              <button type="button" className={`dash-alert dash-${a.level}`} onClick={() => props.onOpen(a.window, a.projectId)}>
                {a.text}
              </button>
            </li>
          ))}
        </ul>
      );
    case "cashflow":
      if (!chart) return <p className="aw-empty">No data to chart yet.</p>;
      return (
        <div style={{ width: CHART_BOX.width, maxWidth: "100%" }}>
          <Chart option={chart} label="Cash flow and S-curve" testId="dash-chart" height={CHART_BOX.height} />
        </div>
      );
    case "ipc":
      return (
        <div
          className="dash-rows-open"
          onClick={(e) => {
            if ((e.target as HTMLElement).closest("tbody tr")) props.onOpen("payment_applications");
          }}
        >
          <ReportBlocks blocks={labelledBlocks(s)} />
        </div>
      );
    default:
      return <ReportBlocks blocks={labelledBlocks(s)} />;
  }
}

function TileButton(props: { tile: Tile; onOpen: (window: WindowKey) => void }) {
  const t = props.tile;
  return (
    <button
      type="button"
      className={`dash-tile${t.level ? ` dash-${t.level}` : ""}`}
      disabled={t.window === null}
      onClick={() => t.window && props.onOpen(t.window)}
      data-testid={`tile-${t.key}`}
    >
      <span className="dash-tile-label">{t.label}</span>
      <span className="dash-tile-value mono">{t.kind === "money" ? reportMoney(t.value) : t.value}</span>
      {t.note !== null && <span className="dash-tile-note">{t.note}</span>}
    </button>
  );
}

function ProjectsDialog(props: { projects: ProjectEntry[]; selected: number[]; onChange: (ids: number[]) => void; onClose: () => void }) {
  return (
    <Dialog
      title="Projects"
      onClose={props.onClose}
      footer={
        <button type="button" className="btn btn-primary" onClick={props.onClose}>
          Done
        </button>
      }
    >
      <div className="dash-project-list">
        {props.projects.map((p) => (
          <label key={p.id} className="check">
            <input
              type="checkbox"
              checked={props.selected.includes(p.id)}
              onChange={(e) => props.onChange(e.target.checked ? [...props.selected, p.id] : props.selected.filter((id) => id !== p.id))}
            />
            {p.code} — {p.name} ({p.currency})
          </label>
        ))}
      </div>
    </Dialog>
  );
}
