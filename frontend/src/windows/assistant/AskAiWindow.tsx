// Ask AI: a question to the AI assistant about an open project and/or a
// document, answered as plain text; and a contract read by the assistant into
// particulars the user ticks and applies to the project's terms. Every
// request passes the consent round of useAssistant; the settings dialog sets
// the assistant up.
import { useState } from "react";
import { aiAsk, aiReadContract, applyContractParticulars, getTerms, type AiParticular } from "../../generated/bindings";
import { PDF_FILES } from "../../lib/fileDialogs";
import { PARTICULAR_KEY_LABELS, particularKeyLabel } from "../../lib/labels";
import { fileName } from "../../lib/paths";
import { changeValue } from "../../lib/projectVersion";
import { useShell, type OpenProject, type WindowProps } from "../../lib/shellApi";
import { useAssistant, type Assistant } from "../../lib/useAssistant";
import { useProjectVersion } from "../../lib/useProjectVersion";
import { useSubmit } from "../../lib/useSubmit";
import { AiSettingsDialog } from "../../lib/ui/AiSettingsDialog";
import { Labelled } from "../../lib/ui/Field";
import { Notices } from "../../lib/ui/Notices";
import { Toolbar } from "../../lib/ui/Toolbar";
import { OneProject, WindowFrame, WindowTabs, useWindowTab } from "../../lib/ui/WindowFrame";
import "./assistant.css";

type Tab = "ask" | "contract";
const TABS = [
  { key: "ask" as const, title: "Ask" },
  { key: "contract" as const, title: "Read contract" },
];

export function AskAiWindow(props: WindowProps) {
  const [tab, setTab] = useWindowTab<Tab>(TABS, props.intent);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const assistant = useAssistant();
  return (
    <WindowFrame testId="ask-ai-window">
      <Toolbar label="AI assistant" items={[{ label: "AI assistant settings…", action: () => setSettingsOpen(true) }]} />
      <WindowTabs tabs={TABS} tab={tab} onTab={setTab} />
      {tab === "ask" ? (
        <AskPane assistant={assistant} />
      ) : (
        <OneProject work="to apply a contract's particulars to it">{(p) => <ContractPane key={p.id} project={p} assistant={assistant} />}</OneProject>
      )}
      {settingsOpen && <AiSettingsDialog onClose={() => setSettingsOpen(false)} />}
      {assistant.dialog}
    </WindowFrame>
  );
}

function AskPane(props: { assistant: Assistant }) {
  const shell = useShell();
  const [question, setQuestion] = useState("");
  const [projectId, setProjectId] = useState<number | null>(shell.openProjects[0]?.id ?? null);
  const [document, setDocument] = useState<string | null>(null);
  const [answer, setAnswer] = useState<string | null>(null);
  const acting = useSubmit();
  // A project closed meanwhile is no longer offered or sent.
  const project = shell.openProjects.find((p) => p.id === projectId) ?? null;

  const attach = () =>
    void acting.run(async () => {
      const path = await shell.pickFile({ title: "Attach a document", filters: [], confirm: "Attach" });
      if (path !== null) setDocument(path);
    });
  const ask = () =>
    void acting.run(async () => {
      setAnswer(null);
      setAnswer(await props.assistant.call(() => aiAsk({ projectId: project?.id ?? null, question, document })));
    });

  return (
    <div className="aw-scroll ai-pane">
      <form
        className="ai-ask"
        onSubmit={(e) => {
          e.preventDefault();
          ask();
        }}
      >
        <Labelled label="Question">
          <textarea className="input" rows={4} value={question} onChange={(e) => setQuestion(e.target.value)} autoFocus />
        </Labelled>
        <div className="ai-row">
          <Labelled label="Project">
            <select className="input" value={project?.id ?? ""} onChange={(e) => setProjectId(e.target.value === "" ? null : Number(e.target.value))}>
              <option value="">No project</option>
              {shell.openProjects.map((p) => (
                <option key={p.id} value={p.id}>
                  {p.code} {p.name}
                </option>
              ))}
            </select>
          </Labelled>
          <button type="button" className="btn" onClick={attach} disabled={acting.busy}>
            Attach document…
          </button>
          {document && (
            <span className="ai-document">
              <span className="mono" title={document} data-testid="ai-document">
                {fileName(document)}
              </span>{" "}
              <button type="button" className="btn btn-quiet" onClick={() => setDocument(null)} aria-label="Remove the document">
                Remove
              </button>
            </span>
          )}
          <span className="aw-bar-spacer" />
          <button type="submit" className="btn btn-primary" disabled={acting.busy}>
            {acting.busy ? "Asking…" : "Ask"}
          </button>
        </div>
      </form>
      <Notices error={acting.error} errorId="tab-error" />
      {answer !== null && (
        <div className="ai-answer" data-testid="ai-answer">
          {answer}
        </div>
      )}
    </div>
  );
}

// Day counts the terms take only as whole numbers; every other particular
// that is not applied is not a contract term (the contract price, delay
// damages, the time for completion).
const DAY_KEYS = new Set(["dlp", "payment_days"]);

// What Apply did, in the list's own words: the particulars applied, then each
// ticked one left out and why. `applied` holds the applied keys in the order
// the particulars were sent, so it is walked alongside them.
export function appliedMessage(ticked: AiParticular[], applied: string[]): string {
  const done: string[] = [];
  const left: string[] = [];
  let next = 0;
  for (const p of ticked) {
    const label = Object.hasOwn(PARTICULAR_KEY_LABELS, p.key) ? PARTICULAR_KEY_LABELS[p.key] : p.label.trim() || "Other";
    if (applied[next] === p.key) {
      done.push(label);
      next += 1;
    } else {
      left.push(`${label} (${DAY_KEYS.has(p.key) ? "not a whole number of days" : "not a contract term"})`);
    }
  }
  const head = done.length === 0 ? "No particular could be applied to the terms." : `Applied to the terms: ${done.join(", ")}.`;
  return left.length === 0 ? head : `${head} Not applied: ${left.join(", ")}.`;
}

// Every particular is ticked when read; the user takes off what is wrong.
function ContractPane(props: { project: OpenProject; assistant: Assistant }) {
  const shell = useShell();
  const canWrite = shell.canWrite("projects");
  const terms = useProjectVersion(props.project.id, (projectId) => getTerms({ projectId }));
  const [path, setPath] = useState<string | null>(null);
  const [found, setFound] = useState<AiParticular[] | null>(null);
  const [ticked, setTicked] = useState<Set<number>>(new Set());
  const [done, setDone] = useState<string | null>(null);
  const acting = useSubmit();

  const read = () =>
    void acting.run(async () => {
      const chosen = await shell.pickFile({ title: "Read a contract", filters: [PDF_FILES], confirm: "Read" });
      if (chosen === null) return;
      setDone(null);
      setFound(null);
      setPath(chosen);
      const list = await props.assistant.call(() => aiReadContract({ path: chosen }));
      setFound(list);
      setTicked(new Set(list.map((_, i) => i)));
    });
  const apply = () =>
    void acting.run(async () => {
      if (!found || path === null) return;
      const particulars = found.filter((_, i) => ticked.has(i));
      const keys = changeValue(
        await terms.change((version) => applyContractParticulars({ projectId: props.project.id, version, particulars, source: fileName(path) })),
      );
      setDone(appliedMessage(particulars, keys));
    });
  const toggle = (i: number) =>
    setTicked((t) => {
      const next = new Set(t);
      if (next.has(i)) next.delete(i);
      else next.add(i);
      return next;
    });

  return (
    <div className="aw-scroll ai-pane">
      <div className="ai-row">
        <button type="button" className="btn" onClick={read} disabled={acting.busy}>
          Choose a contract PDF…
        </button>
        {path && (
          <span className="mono" title={path}>
            {fileName(path)}
          </span>
        )}
        <span className="aw-bar-spacer" />
        {canWrite && found && (
          <button type="button" className="btn btn-primary" onClick={apply} disabled={acting.busy || ticked.size === 0 || terms.version === null}>
            Apply
          </button>
        )}
      </div>
      <Notices conflict={terms.notice} error={acting.error ?? terms.error} errorId="tab-error" info={done} infoId="ai-applied" />
      {acting.busy && !found && path && <p className="muted">Reading…</p>}
      {found && found.length === 0 && <p className="aw-empty">The assistant found no particulars in this document.</p>}
      {found && found.length > 0 && (
        <table className="grid" aria-label="Particulars" data-testid="ai-particulars">
          <thead>
            <tr>
              <th></th>
              <th>Particular</th>
              <th>Value</th>
              <th className="num">Page</th>
              <th>Key</th>
            </tr>
          </thead>
          <tbody>
            {found.map((p, i) => (
              <tr key={i}>
                <td>
                  <input type="checkbox" checked={ticked.has(i)} onChange={() => toggle(i)} aria-label={`Apply ${p.label}`} disabled={!canWrite} />
                </td>
                <td className="wrap">{p.label}</td>
                <td className="mono">{p.value}</td>
                <td className="num">{p.page ?? ""}</td>
                <td className="muted">{particularKeyLabel(p.key)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}
