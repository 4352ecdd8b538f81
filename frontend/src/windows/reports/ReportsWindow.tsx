// Reports: the catalogue by group for any project the user may open. Choosing
// a report builds it at once, asking first for what it reads (an application,
// a cut-off, the language of its Arabic edition); the document shows below,
// and is exported as PDF or workbook by a background job the user can cancel.
import { useEffect, useMemo, useState, useSyncExternalStore } from "react";
import {
  buildReport,
  cancelJob,
  getEpsTree,
  listPeriods,
  listReports,
  startReportExport,
  type ExportFormat,
  type PeriodSummary,
  type ReportDef,
  type ReportDoc,
  type ReportKey,
} from "../../generated/bindings";
import { errorMessage } from "../../lib/errors";
import { PDF_FILES, XLSX_FILES } from "../../lib/fileDialogs";
import { jobBoard } from "../../lib/jobs";
import { EXPORT_FORMAT_LABELS, REPORT_LANG_LABELS } from "../../lib/labels";
import { fileName } from "../../lib/paths";
import { useShell, useWindowShown, type OpenProject, type WindowProps } from "../../lib/shellApi";
import { DateField, Labelled } from "../../lib/ui/Field";
import { WindowNotices } from "../../lib/ui/Notices";
import { ProjectPicker } from "../../lib/ui/ProjectPicker";
import { ReportBlocks } from "../../lib/ui/ReportBlocks";
import { Toolbar } from "../../lib/ui/Toolbar";
import { WindowFrame } from "../../lib/ui/WindowFrame";
import { useSubmit } from "../../lib/useSubmit";
import { PageSetupDialog } from "./PageSetupDialog";
import { asksCutoff, exportName, groupReports, paramsFor, type Choice } from "./reportChoice";
import "./reports.css";

export function ReportsWindow(_props: WindowProps) {
  return (
    <WindowFrame testId="reports-window">
      <Reports />
    </WindowFrame>
  );
}

// The open projects first, then every other project the user may see.
function useProjects(): OpenProject[] {
  const shell = useShell();
  const [others, setOthers] = useState<OpenProject[]>([]);
  // Read again on coming back from another window, where projects may have been made.
  const { returns } = useWindowShown();
  useEffect(() => {
    let live = true;
    getEpsTree()
      .then((t) => live && setOthers(t.projects.map((p) => ({ id: p.id, code: p.code, name: p.name }))))
      .catch(() => undefined); // without the projects window the open ones remain
    return () => {
      live = false;
    };
  }, [returns]);
  return useMemo(() => {
    const open = shell.openProjects;
    return [...open, ...others.filter((p) => !open.some((o) => o.id === p.id))];
  }, [shell.openProjects, others]);
}

interface RunningExport {
  jobId: string;
  format: ExportFormat;
}

function Reports() {
  const shell = useShell();
  const projects = useProjects();
  const [projectId, setProjectId] = useState<number | null>(null);
  const project = projects.find((p) => p.id === projectId) ?? projects[0] ?? null;
  const [defs, setDefs] = useState<ReportDef[]>([]);
  const [chosen, setChosen] = useState<ReportDef | null>(null);
  const [periods, setPeriods] = useState<PeriodSummary[]>([]);
  const [choice, setChoice] = useState<Choice>({ periodId: null, cutoff: "", lang: "en" });
  const [doc, setDoc] = useState<ReportDoc | null>(null);
  const [setupOpen, setSetupOpen] = useState(false);
  const [running, setRunning] = useState<RunningExport | null>(null);
  const building = useSubmit();
  const acting = useSubmit();
  const jobs = useSyncExternalStore(jobBoard.subscribe, jobBoard.snapshot);
  const job = running ? jobs.find((j) => j.jobId === running.jobId) : undefined;

  useEffect(() => {
    listReports()
      .then(setDefs)
      .catch((e) => building.setError(errorMessage(e)));
  }, []);

  const build = async (def: ReportDef, c: Choice, projectToUse: OpenProject) => {
    setDoc(null);
    await building.run(async () => {
      setDoc(await buildReport({ projectId: projectToUse.id, key: def.key as ReportKey, params: paramsFor(def, c) }));
    });
  };

  // Choosing a report that reads an application asks for one, latest first.
  const choose = async (def: ReportDef) => {
    if (!project) return;
    setChosen(def);
    let c = choice;
    if (def.period) {
      const view = await listPeriods({ projectId: project.id }).catch((e) => {
        building.setError(errorMessage(e));
        return null;
      });
      if (!view) return;
      const latestFirst = [...view.periods].reverse();
      setPeriods(latestFirst);
      if (!latestFirst.some((p) => p.id === c.periodId)) c = { ...c, periodId: latestFirst[0]?.id ?? null };
    }
    setChoice(c);
    await build(def, c, project);
  };

  const change = (next: Partial<Choice>) => {
    const c = { ...choice, ...next };
    setChoice(c);
    if (chosen && project) void build(chosen, c, project);
  };

  const changeProject = (id: number) => {
    setProjectId(id);
    setChosen(null);
    setDoc(null);
    setPeriods([]);
    setChoice({ periodId: null, cutoff: "", lang: "en" });
  };

  const exportAs = async (format: ExportFormat) => {
    if (!chosen || !project || !doc) return;
    acting.setError(null);
    const pdf = format === "pdf";
    const path = await shell.saveFile({
      title: pdf ? "Export PDF" : "Export to Excel",
      defaultName: exportName(project.code, doc.title, pdf ? "pdf" : "xlsx", chosen.period ? (periods.find((p) => p.id === choice.periodId)?.no ?? null) : null),
      filters: [pdf ? PDF_FILES : XLSX_FILES],
      confirm: "Export",
    });
    if (path === null) return;
    await acting.run(async () => {
      const jobId = await startReportExport({
        projectId: project.id,
        key: chosen.key as ReportKey,
        params: paramsFor(chosen, choice),
        format,
        path,
      });
      setRunning({ jobId, format });
      try {
        const end = await jobBoard.waitFor(jobId);
        if (end.status === "failed") throw new Error(end.error ?? "The export failed.");
        shell.notify(end.status === "cancelled" ? "The export was cancelled." : `Exported ${fileName(path)}.`);
      } finally {
        setRunning(null);
      }
    });
  };

  const cancel = () => {
    if (running) void cancelJob({ jobId: running.jobId }).catch(() => undefined);
  };

  const groups = groupReports(defs);
  return (
    <>
      <Toolbar
        label="Report actions"
        start={<ProjectPicker projects={projects} value={project?.id ?? null} onChange={changeProject} className="rp-project" />}
        items={[
          { label: "Export PDF…", disabled: !doc || acting.busy, action: () => void exportAs("pdf") },
          { label: "Export Excel…", disabled: !doc || acting.busy, action: () => void exportAs("xlsx") },
          { label: "Page setup…", action: () => setSetupOpen(true) },
        ]}
      />
      <WindowNotices notice={null} error={acting.error ?? building.error} dialogOpen={setupOpen} />
      {running && (
        <div className="rp-job" role="status" data-testid="report-job">
          <span>
            Exporting {EXPORT_FORMAT_LABELS[running.format]}… {job?.progress ?? 0}%{job?.message ? ` — ${job.message}` : ""}
          </span>
          <button type="button" className="btn" onClick={cancel}>
            Cancel
          </button>
        </div>
      )}
      <div className="rp-body">
        <nav className="rp-list" aria-label="Reports">
          {!project && <p className="aw-empty">There is no project to report on.</p>}
          {groups.map((g) => (
            <section key={g.name} className="rp-group">
              <h4>{g.name}</h4>
              {g.reports.map((r) => (
                <button key={r.key} type="button" className="rp-item" aria-pressed={chosen?.key === r.key} disabled={!project} onClick={() => void choose(r)}>
                  {r.title}
                </button>
              ))}
            </section>
          ))}
        </nav>
        <section className="aw-scroll rp-doc" aria-label="Report">
          {chosen && (
            <div className="rp-params">
              {chosen.period && (
                <Labelled label="Application">
                  <select className="input" value={choice.periodId ?? ""} onChange={(e) => change({ periodId: Number(e.target.value) })}>
                    {periods.map((p) => (
                      <option key={p.id} value={p.id}>
                        No. {p.no}
                        {p.ipcRef ? ` — ${p.ipcRef}` : ""} ({p.cutoff})
                      </option>
                    ))}
                  </select>
                </Labelled>
              )}
              {asksCutoff(chosen.key as ReportKey) && (
                <DateField label="Cut-off" value={choice.cutoff} onChange={(v) => setChoice({ ...choice, cutoff: v })} onBlur={() => change({})} />
              )}
              {chosen.arabic && (
                <Labelled label="Language">
                  <select className="input" value={choice.lang} onChange={(e) => change({ lang: e.target.value === "ar" ? "ar" : "en" })}>
                    <option value="en">{REPORT_LANG_LABELS.en}</option>
                    <option value="ar">{REPORT_LANG_LABELS.ar}</option>
                  </select>
                </Labelled>
              )}
            </div>
          )}
          {building.busy && <p className="muted">Building the report…</p>}
          {doc && (
            <article className="rp-paper" data-testid="report-doc">
              <header dir={doc.lang === "ar" ? "rtl" : "ltr"}>
                <h2>{doc.title}</h2>
                {doc.subtitle && <p className="rp-subtitle">{doc.subtitle}</p>}
                <p className="muted">
                  {doc.project} · {doc.date}
                  {doc.currency && ` · ${doc.currency}`}
                </p>
              </header>
              <ReportBlocks blocks={doc.blocks} lang={doc.lang} testId="report-blocks" fit />
            </article>
          )}
          {!chosen && project && <p className="aw-empty">Choose a report.</p>}
        </section>
      </div>
      {setupOpen && <PageSetupDialog onClose={() => setSetupOpen(false)} />}
    </>
  );
}
