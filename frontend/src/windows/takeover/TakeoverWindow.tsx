// Take over a running project: download the takeover template, import a
// filled workbook into a chosen project, and read what the import did (its
// five counts and findings). Choosing a project shows its latest takeover
// report; the reports of other imports belong to their own windows.
import { useEffect, useState } from "react";
import {
  downloadTakeoverTemplate,
  getEpsTree,
  importTakeover,
  latestImportReport,
  type ImportFinding,
  type ProjectSummary,
  type StoredReport,
  type TakeoverSummary,
} from "../../generated/bindings";
import { localDateTime } from "../../lib/dates";
import { errorMessage } from "../../lib/errors";
import { saveFileStep } from "../../lib/fileSteps";
import { WORKBOOK_FILES, XLSX_FILES } from "../../lib/fileDialogs";
import { fileName } from "../../lib/paths";
import { useShell, useWindowShown, type WindowProps } from "../../lib/shellApi";
import { FindingsTable } from "../../lib/ui/FindingsTable";
import { WindowNotices } from "../../lib/ui/Notices";
import { ProjectPicker } from "../../lib/ui/ProjectPicker";
import { Toolbar } from "../../lib/ui/Toolbar";
import { WindowFrame } from "../../lib/ui/WindowFrame";
import { useSubmit } from "../../lib/useSubmit";
import "./takeover.css";

const COUNTS: { key: keyof Omit<TakeoverSummary, "findings">; label: string }[] = [
  { key: "certificates", label: "Certificates" },
  { key: "payments", label: "Payments" },
  { key: "variations", label: "Variations" },
  { key: "costs", label: "Costs" },
  { key: "subcontractors", label: "Subcontractors" },
];

interface Shown {
  summary: TakeoverSummary | null;
  findings: ImportFinding[];
  when: string | null;
}

function shownOf(report: StoredReport): Shown {
  let parsed: { findings?: ImportFinding[] } = {};
  try {
    parsed = JSON.parse(report.json) as typeof parsed;
  } catch {
    // A report that does not read shows no findings rather than failing the window.
  }
  const findings = Array.isArray(parsed.findings) ? parsed.findings : [];
  return { summary: report.kind === "takeover" ? (parsed as TakeoverSummary) : null, findings, when: localDateTime(report.createdAt) };
}

export function TakeoverWindow(props: WindowProps) {
  return (
    <WindowFrame testId="takeover-window">
      <Takeover canImport={props.access === "write"} />
    </WindowFrame>
  );
}

function Takeover(props: { canImport: boolean }) {
  const shell = useShell();
  const [projects, setProjects] = useState<ProjectSummary[]>([]);
  const [projectId, setProjectId] = useState<number | null>(null);
  const [shown, setShown] = useState<Shown | null>(null);
  const acting = useSubmit();
  const project = projects.find((p) => p.id === projectId) ?? null;
  const canImport = props.canImport && shell.canWrite("takeover");

  // Read again on coming back from another window, where projects may have been made.
  const { returns } = useWindowShown();
  useEffect(() => {
    getEpsTree()
      .then((t) => {
        setProjects(t.projects);
        setProjectId((id) => id ?? shell.openProjects[0]?.id ?? t.projects[0]?.id ?? null);
      })
      .catch((e) => acting.setError(errorMessage(e)));
  }, [returns]);

  useEffect(() => {
    setShown(null);
    if (projectId === null) return;
    let live = true;
    latestImportReport({ projectId, kind: "takeover" })
      .then((r) => live && setShown(r ? shownOf(r) : null))
      .catch((e) => live && acting.setError(errorMessage(e)));
    return () => {
      live = false;
    };
  }, [projectId]);

  const download = () => {
    acting.setError(null);
    void saveFileStep(
      shell,
      acting,
      { title: "Download template", defaultName: "Takeover template.xlsx", filters: [XLSX_FILES], confirm: "Save" },
      (path) => downloadTakeoverTemplate({ path }),
      (path) => `Saved ${fileName(path)}.`,
    );
  };

  const importWorkbook = async () => {
    if (!project) return;
    acting.setError(null);
    const path = await shell.pickFile({ title: "Import workbook", filters: [WORKBOOK_FILES], confirm: "Import" });
    if (path === null) return;
    await acting.run(async () => {
      const summary = await importTakeover({ projectId: project.id, path });
      setShown({ summary, findings: summary.findings, when: null });
      shell.notify(`Imported ${fileName(path)}.`);
    });
  };

  return (
    <>
      <Toolbar
        label="Takeover actions"
        start={<ProjectPicker projects={projects} value={projectId} onChange={setProjectId} className="tk-project" />}
        items={[
          { label: "Download template…", disabled: acting.busy, action: download },
          ...(canImport ? [{ label: "Import workbook…", tone: "primary" as const, disabled: !project || acting.busy, action: () => void importWorkbook() }] : []),
        ]}
      />
      <WindowNotices notice={null} error={acting.error} dialogOpen={false} />
      <section className="aw-scroll tk-body" aria-label="Import report">
        {acting.busy && <p className="muted">Working…</p>}
        {!project && <p className="aw-empty">There is no project to take over.</p>}
        {project && !shown && !acting.busy && <p className="aw-empty">No workbook has been imported into this project.</p>}
        {shown && (
          <div data-testid="takeover-report">
            {shown.when && <p className="muted">Last import report, {shown.when}</p>}
            {shown.summary && (
              <dl className="tk-counts" data-testid="takeover-counts">
                {COUNTS.map((c) => (
                  <div key={c.key}>
                    <dt>{c.label}</dt>
                    <dd className="num">{shown.summary?.[c.key] ?? 0}</dd>
                  </div>
                ))}
              </dl>
            )}
            <FindingsTable findings={shown.findings} />
          </div>
        )}
      </section>
    </>
  );
}
