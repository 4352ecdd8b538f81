// Commercial audit: the open project's latest audit run on opening, a new run
// to a cut-off on demand (reading the project is enough to run one), the
// total at risk with the five areas, the findings filtered by area and
// severity, the narrative (saved with write access), the report as it prints
// in English or Arabic, and its export to Excel or PDF.
import { useEffect, useState } from "react";
import {
  auditReport,
  latestCommercialAudit,
  runCommercialAudit,
  aiAuditNarrative,
  saveAuditNarrative,
  type AuditFinding,
  type AuditRun,
  type ReportDoc,
  type ReportLang,
} from "../../generated/bindings";
import { money } from "../../lib/decimalText";
import { errorMessage } from "../../lib/errors";
import {
  AUDIT_AREA_FILTER_LABELS,
  AUDIT_AREA_FILTERS,
  AUDIT_AREA_LABELS,
  AUDIT_SEVERITY_FILTER_LABELS,
  AUDIT_SEVERITY_FILTERS,
  AUDIT_SEVERITY_LABELS,
  REPORT_LANG_LABELS,
  type AuditAreaFilter,
  type AuditSeverityFilter,
} from "../../lib/labels";
import { useShell, type OpenProject, type WindowProps } from "../../lib/shellApi";
import { DateField, Labelled, SelectField } from "../../lib/ui/Field";
import { WindowNotices } from "../../lib/ui/Notices";
import { ReportBlocks } from "../../lib/ui/ReportBlocks";
import { Toolbar } from "../../lib/ui/Toolbar";
import { WindowFrame, WindowTabs, type WindowTab } from "../../lib/ui/WindowFrame";
import { useAssistant } from "../../lib/useAssistant";
import { useSubmit } from "../../lib/useSubmit";
import { AuditExportDialog } from "./AuditExportDialog";
import "./control.css";

export function AuditWindow(_props: WindowProps) {
  return (
    <WindowFrame testId="audit-window" work="to audit it">
      {(project) => <Audit key={project.id} project={project} />}
    </WindowFrame>
  );
}

type Tab = "findings" | "narrative" | "report";
const TABS: readonly WindowTab<Tab>[] = [
  { key: "findings", title: "Findings" },
  { key: "narrative", title: "Narrative" },
  { key: "report", title: "Report" },
];

function Audit(props: { project: OpenProject }) {
  const shell = useShell();
  const canSave = shell.canWrite("commercial_audit");
  const [run, setRun] = useState<AuditRun | null>(null);
  const [loaded, setLoaded] = useState(false);
  const [cutoff, setCutoff] = useState("");
  const [tab, setTab] = useState<Tab>("findings");
  const [exporting, setExporting] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);
  const acting = useSubmit();

  useEffect(() => {
    let live = true;
    latestCommercialAudit({ projectId: props.project.id })
      .then((r) => live && setRun(r))
      .catch((e) => live && acting.setError(errorMessage(e)))
      .finally(() => live && setLoaded(true));
    return () => {
      live = false;
    };
  }, [props.project.id]);

  const runAudit = () =>
    void acting.run(async () => {
      setNotice(null);
      const r = await runCommercialAudit({ projectId: props.project.id, cutoff: cutoff.trim() || null });
      setRun(r);
      setNotice(`Audit run to ${r.cutoff}: ${r.findings.length} ${r.findings.length === 1 ? "finding" : "findings"}.`);
    });

  return (
    <>
      <Toolbar
        label="Commercial audit"
        start={
          <form
            className="ctl-cutoff"
            onSubmit={(e) => {
              e.preventDefault();
              runAudit();
            }}
          >
            <DateField label="Cut-off" value={cutoff} onChange={setCutoff} title="Empty means today" />
            <button type="submit" className="btn btn-primary" disabled={acting.busy}>
              Run audit
            </button>
          </form>
        }
        items={[{ label: "Export…", disabled: !run, action: () => setExporting(true) }]}
      />
      <WindowNotices notice={notice} error={acting.error} dialogOpen={exporting} />
      {loaded && !run && <p className="aw-empty">No audit has been run on this project yet. Choose a cut-off and run one.</p>}
      {run && (
        <>
          <RunSummary run={run} />
          <WindowTabs tabs={TABS} tab={tab} onTab={setTab} />
          <div className="aw-scroll aud-body">
            {tab === "findings" && <Findings findings={run.findings} />}
            {tab === "narrative" && <Narrative key={run.id} run={run} canSave={canSave} onSaved={(text) => setRun({ ...run, narrative: text })} />}
            {tab === "report" && <Preview runId={run.id} narrative={run.narrative} />}
          </div>
        </>
      )}
      {exporting && run && <AuditExportDialog run={run} projectCode={props.project.code} onClose={() => setExporting(false)} />}
    </>
  );
}

// The cut-off, the total at risk and the five areas, always in their order.
function RunSummary(props: { run: AuditRun }) {
  const r = props.run;
  return (
    <div className="aud-summary" data-testid="audit-summary">
      <div className="aud-figure">
        <span className="muted">Cut-off</span>
        <strong className="mono">{r.cutoff}</strong>
      </div>
      <div className="aud-figure aud-total">
        <span className="muted">Total at risk</span>
        <strong className="mono" data-testid="audit-total">
          {money(r.totalAtRisk)}
        </strong>
      </div>
      {r.byAudit.map(([label, count, amount]) => (
        <div key={label} className="aud-figure" data-area={label}>
          <span className="muted">{label}</span>
          <span className="mono">
            <span data-field="count">{count}</span> · <span data-field="amount">{money(amount)}</span>
          </span>
        </div>
      ))}
    </div>
  );
}

function Findings(props: { findings: AuditFinding[] }) {
  const [area, setArea] = useState<AuditAreaFilter>("all");
  const [severity, setSeverity] = useState<AuditSeverityFilter>("all");
  const shown = props.findings.filter((f) => (area === "all" || f.audit === area) && (severity === "all" || f.severity === severity));
  return (
    <>
      <div className="aud-filters">
        <SelectField label="Area" value={area} values={AUDIT_AREA_FILTERS} labels={AUDIT_AREA_FILTER_LABELS} onChange={setArea} />
        <SelectField label="Severity" value={severity} values={AUDIT_SEVERITY_FILTERS} labels={AUDIT_SEVERITY_FILTER_LABELS} onChange={setSeverity} />
        <span className="muted" data-testid="audit-shown">
          {shown.length} of {props.findings.length}
        </span>
      </div>
      {shown.length === 0 ? (
        <p className="aw-empty">{props.findings.length === 0 ? "The audit found nothing." : "No finding matches the filter."}</p>
      ) : (
        <table className="grid aud-findings" data-testid="audit-findings">
          <thead>
            <tr>
              <th>Severity</th>
              <th>Item</th>
              <th>Finding</th>
              <th className="num">Amount at risk</th>
              <th>Fix</th>
            </tr>
          </thead>
          <tbody>
            {shown.map((f, i) => (
              <tr key={i} data-area={f.audit} data-severity={f.severity}>
                <td className={`aud-sev aud-sev-${f.severity}`}>{AUDIT_SEVERITY_LABELS[f.severity]}</td>
                <td className="mono">{f.itemRef ?? ""}</td>
                <td className="wrap">{f.text}</td>
                <td className="num mono">{f.infoOnly ? "" : money(f.amountAtRisk)}</td>
                <td className="wrap">{f.fix}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </>
  );
}

// The narrative as typed, kept through a refusal; saved exactly, spaces and
// all. The assistant's draft only fills the editor: the user reads it and saves.
function Narrative(props: { run: AuditRun; canSave: boolean; onSaved: (text: string) => void }) {
  const shell = useShell();
  const [text, setText] = useState(props.run.narrative);
  const saving = useSubmit();
  const drafting = useSubmit();
  const assistant = useAssistant();
  const draft = () =>
    void drafting.run(async () => {
      setText(await assistant.call(() => aiAuditNarrative({ runId: props.run.id })));
    });
  const changed = text !== props.run.narrative;
  const save = () =>
    void saving.run(async () => {
      await saveAuditNarrative({ runId: props.run.id, text });
      props.onSaved(text);
      shell.notify("Narrative saved.");
    });
  return (
    <form
      className="aud-narrative"
      onSubmit={(e) => {
        e.preventDefault();
        save();
      }}
    >
      <WindowNotices notice={null} error={saving.error ?? drafting.error} dialogOpen={false} />
      <Labelled label="Narrative">
        <textarea className="input aud-narrative-text" value={text} readOnly={!props.canSave} onChange={(e) => setText(e.target.value)} rows={14} />
      </Labelled>
      {props.canSave && (
        <div>
          <button type="submit" className="btn btn-primary" disabled={saving.busy || !changed}>
            Save
          </button>{" "}
          <button type="button" className="btn" disabled={drafting.busy || saving.busy} onClick={draft}>
            {drafting.busy ? "Drafting…" : "Draft with the assistant"}
          </button>
        </div>
      )}
      {assistant.dialog}
    </form>
  );
}

// The report as it prints, read again when the language or the saved narrative changes.
function Preview(props: { runId: number; narrative: string }) {
  const [lang, setLang] = useState<ReportLang>("en");
  const [doc, setDoc] = useState<ReportDoc | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    setError(null);
    auditReport({ runId: props.runId, lang })
      .then((d) => live && setDoc(d))
      .catch((e) => live && setError(errorMessage(e)));
    return () => {
      live = false;
    };
  }, [props.runId, lang, props.narrative]);
  return (
    <>
      <div className="aud-filters">
        <SelectField label="Language" value={lang} values={["en", "ar"] as const} labels={REPORT_LANG_LABELS} onChange={setLang} />
      </div>
      <WindowNotices notice={null} error={error} dialogOpen={false} />
      {doc && (
        <article className="aud-paper" data-testid="audit-report" dir={doc.lang === "ar" ? "rtl" : "ltr"}>
          <h2>{doc.title}</h2>
          <p className="muted">
            {doc.project} · {doc.date}
            {doc.currency && ` · ${doc.currency}`}
          </p>
          <ReportBlocks blocks={doc.blocks} lang={doc.lang} testId="audit-report-blocks" />
        </article>
      )}
    </>
  );
}
