// Project from documents: a new project made by a background job from its
// contract PDF, its BOQ file and its schedule (any of them, at least one),
// followed to its end and answered with the reading report the job stored.
// A second tab shows the open project's latest reading report.
import { useEffect, useState, useSyncExternalStore } from "react";
import {
  cancelJob,
  CONTRACT_TYPE_VALUES,
  getEpsTree,
  latestImportReport,
  startProjectFromDocuments,
  type ContractType,
  type EpsTree,
  type ProjectSummary,
  type StoredReport,
} from "../../generated/bindings";
import { nodeChoices } from "../../lib/epsTree";
import { errorMessage } from "../../lib/errors";
import { PDF_FILES, WORKBOOK_FILES, XER_FILES, type FileFilter } from "../../lib/fileDialogs";
import { jobBoard } from "../../lib/jobs";
import { CONTRACT_TYPE_LABELS, JOB_STATUS_LABELS, labelOf } from "../../lib/labels";
import { useShell, useWindowShown, type OpenProject, type WindowProps } from "../../lib/shellApi";
import { withActive } from "../../lib/singleProject";
import { useSubmit } from "../../lib/useSubmit";
import { EpsNodeField } from "../../lib/ui/EpsNodeField";
import { Field, SelectField } from "../../lib/ui/Field";
import { ImportReportView } from "../../lib/ui/ImportReportView";
import { Notices } from "../../lib/ui/Notices";
import { Toolbar } from "../../lib/ui/Toolbar";
import { OneProject, WindowFrame, WindowTabs, useWindowTab } from "../../lib/ui/WindowFrame";
import "./documents.css";

type Tab = "new" | "latest";
const TABS = [
  { key: "new" as const, title: "New project" },
  { key: "latest" as const, title: "Latest report" },
];

type DocKey = "contract" | "boq" | "xer";
const DOCUMENTS: { key: DocKey; label: string; filters: FileFilter[] }[] = [
  { key: "contract", label: "Contract", filters: [PDF_FILES] },
  { key: "boq", label: "BOQ", filters: [WORKBOOK_FILES, PDF_FILES] },
  { key: "xer", label: "Schedule", filters: [XER_FILES] },
];

export function DocumentsWindow(props: WindowProps) {
  const [tab, setTab] = useWindowTab<Tab>(TABS, props.intent);
  return (
    <WindowFrame testId="documents-window">
      <WindowTabs tabs={TABS} tab={tab} onTab={setTab} />
      {tab === "new" ? <NewProjectPane /> : <OneProject work="to show its latest import report">{(p) => <LatestReport key={p.id} project={p} />}</OneProject>}
    </WindowFrame>
  );
}

interface Form {
  epsNodeId: number;
  code: string;
  name: string;
  client: string;
  currency: string;
  contractType: ContractType;
  contract: string | null;
  boq: string | null;
  xer: string | null;
}

// What the finished job left: the project it created and its report.
interface Outcome {
  project: ProjectSummary;
  report: StoredReport | null;
}

function NewProjectPane() {
  const shell = useShell();
  const canWrite = shell.canWrite("project_from_documents");
  const [tree, setTree] = useState<EpsTree | null>(null);
  const [form, setForm] = useState<Form>(() => ({
    epsNodeId: 0,
    code: "",
    name: "",
    client: "",
    currency: shell.workspace.defaultCurrency,
    contractType: "remeasured",
    contract: null,
    boq: null,
    xer: null,
  }));
  const [jobId, setJobId] = useState<string | null>(null);
  const [jobError, setJobError] = useState<string | null>(null);
  const [outcome, setOutcome] = useState<Outcome | null>(null);
  const acting = useSubmit();
  useSyncExternalStore(jobBoard.subscribe, jobBoard.snapshot);
  const job = jobId ? jobBoard.get(jobId) : undefined;
  const running = job !== undefined && job.status === "running";

  // The tree is read again on coming back from another window, where nodes may have been added.
  const { returns } = useWindowShown();
  useEffect(() => {
    getEpsTree()
      .then((t) => {
        setTree(t);
        setForm((f) => (f.epsNodeId === 0 && t.nodes.length ? { ...f, epsNodeId: nodeChoices(t.nodes)[0].id } : f));
      })
      .catch((e) => setJobError(errorMessage(e)));
  }, [returns]);

  const set =
    <K extends keyof Form>(key: K) =>
    (value: Form[K]) =>
      setForm((f) => ({ ...f, [key]: value }));

  const choose = (d: (typeof DOCUMENTS)[number]) =>
    acting.run(async () => {
      const path = await shell.pickFile({ title: `Choose the ${d.label === "BOQ" ? "BOQ" : d.label.toLowerCase()} file`, filters: d.filters, confirm: "Choose" });
      if (path !== null) set(d.key)(path);
    });

  // The job's project is found by its code once the job has ended: the code
  // is the one the creation stored (trimmed).
  const finish = async (code: string) => {
    const t = await getEpsTree();
    setTree(t);
    const project = t.projects.find((p) => p.code === code);
    if (!project) return;
    setOutcome({ project, report: await latestImportReport({ projectId: project.id, kind: "documents" }) });
  };

  const start = () =>
    acting.run(async () => {
      setJobError(null);
      setOutcome(null);
      const code = form.code.trim();
      const id = await startProjectFromDocuments({
        input: {
          epsNodeId: form.epsNodeId,
          code: form.code,
          name: form.name,
          client: form.client,
          currency: form.currency,
          contractType: form.contractType,
          boq: form.boq,
          xer: form.xer,
          contract: form.contract,
        },
      });
      setJobId(id);
      void jobBoard.waitFor(id).then((final) => {
        if (final.status === "failed") setJobError(final.error ?? "The job failed.");
        if (final.status === "done") finish(code).catch((e) => setJobError(errorMessage(e)));
      });
    });

  const open = (p: ProjectSummary) => shell.setOpenProjects(withActive(shell.openProjects, { id: p.id, code: p.code, name: p.name }));

  return (
    <>
      <Toolbar
        label="Project from documents actions"
        items={
          canWrite
            ? [
                { label: "Start", tone: "primary" as const, disabled: running || acting.busy, action: () => void start() },
                ...(running ? [{ label: "Cancel", action: () => jobId && void cancelJob({ jobId }).catch((e) => setJobError(errorMessage(e))) }] : []),
                ...(outcome ? [{ label: "Open the project", action: () => open(outcome.project) }] : []),
              ]
            : []
        }
      />
      {job && (
        <div className="doc-job" data-testid="documents-job" data-status={job.status}>
          <progress max={100} value={job.progress} />
          <span>
            {labelOf(JOB_STATUS_LABELS, job.status)} {job.progress}%{job.message ? ` · ${job.message}` : ""}
          </span>
        </div>
      )}
      <Notices error={jobError ?? acting.error} errorId="window-error" />
      <div className="aw-scroll doc-pane">
        <div className="form-grid doc-form">
          <EpsNodeField className="span-2" nodes={tree?.nodes ?? []} value={form.epsNodeId} onChange={set("epsNodeId")} />
          <Field label="Code" value={form.code} onChange={set("code")} mono />
          <Field label="Currency" value={form.currency} onChange={set("currency")} mono maxLength={8} />
          <div className="span-2">
            <Field label="Name" value={form.name} onChange={set("name")} />
          </div>
          <Field label="Client" value={form.client} onChange={set("client")} />
          <SelectField label="Contract type" value={form.contractType} values={CONTRACT_TYPE_VALUES} labels={CONTRACT_TYPE_LABELS} onChange={set("contractType")} />
        </div>
        <table className="grid doc-files" aria-label="Documents">
          <tbody>
            {DOCUMENTS.map((d) => (
              <tr key={d.key} data-testid={`document-${d.key}`}>
                <th scope="row">{d.label}</th>
                <td className="mono wrap">{form[d.key] ?? <span className="muted">Not chosen</span>}</td>
                <td className="doc-file-actions">
                  <button type="button" className="btn" disabled={!canWrite || running} onClick={() => void choose(d)}>
                    Choose…
                  </button>
                  <button type="button" className="btn" disabled={!canWrite || running || form[d.key] === null} onClick={() => set(d.key)(null)}>
                    Clear
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
        {outcome && (
          <div data-testid="documents-outcome">
            <h3 className="doc-heading">
              <span className="mono">{outcome.project.code}</span> {outcome.project.name}
            </h3>
            {outcome.report ? <ImportReportView report={outcome.report} /> : <p className="aw-empty">No report was stored with the project.</p>}
          </div>
        )}
      </div>
    </>
  );
}

function LatestReport(props: { project: OpenProject }) {
  const [report, setReport] = useState<StoredReport | null | undefined>(undefined);
  const [error, setError] = useState<string | null>(null);
  // Read again on coming back from another window, where a takeover may have stored one.
  const { returns } = useWindowShown();
  useEffect(() => {
    latestImportReport({ projectId: props.project.id, kind: "documents" })
      .then(setReport)
      .catch((e) => setError(errorMessage(e)));
  }, [props.project.id, returns]);
  return (
    <div className="aw-scroll doc-pane" data-testid="latest-report">
      <Notices error={error} errorId="window-error" />
      {report === null && <p className="aw-empty">No reading report is stored with this project.</p>}
      {report && <ImportReportView report={report} />}
    </div>
  );
}
