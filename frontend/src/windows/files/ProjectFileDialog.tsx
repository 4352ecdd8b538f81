// Opening a project file (.cvz): what the file holds, then either a new
// project made from it or a merge into the same project here. A merge runs in
// two passes: rows changed here more recently come back as conflicts, and
// those the user ticks are taken from the file on the next merge.
import { useCallback, useEffect, useState } from "react";
import { getEpsTree, importCvzNew, mergeCvz, projectVersionOf, readCvzInfo, type CvzInfo, type EpsNode, type MergeReport } from "../../generated/bindings";
import { errorMessage } from "../../lib/errors";
import { PROJECT_FILES } from "../../lib/fileDialogs";
import { useShell } from "../../lib/shellApi";
import { Dialog } from "../../lib/ui/Dialog";
import { Field, Labelled } from "../../lib/ui/Field";
import { Notice } from "../../lib/ui/Notice";
import { fileSummary, proposedCode, reportLine, shortTime } from "./projectFileText";

type Choice = "new" | "merge";

export function ProjectFileDialog(props: { path: string | null; onClose: () => void }) {
  const shell = useShell();
  const canWrite = shell.canWrite("projects");
  const [path, setPath] = useState<string | null>(props.path);
  const [info, setInfo] = useState<CvzInfo | null>(null);
  const [nodes, setNodes] = useState<EpsNode[]>([]);
  const [choice, setChoice] = useState<Choice>("new");
  const [code, setCode] = useState("");
  const [name, setName] = useState("");
  const [node, setNode] = useState<number | null>(null);
  const [report, setReport] = useState<MergeReport | null>(null);
  const [ticked, setTicked] = useState<Set<string>>(new Set());
  const [message, setMessage] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  useEffect(() => setPath(props.path), [props.path]);
  useEffect(() => {
    getEpsTree().then(
      (t) => setNodes(t.nodes),
      () => setNodes([]),
    );
  }, []);
  useEffect(() => {
    if (!path) return;
    let live = true;
    setInfo(null);
    setReport(null);
    setTicked(new Set());
    setMessage(null);
    setError(null);
    readCvzInfo({ path }).then(
      (i) => {
        if (!live) return;
        setInfo(i);
        setChoice(i.matchingProject !== null ? "merge" : "new");
        setCode(proposedCode(i));
        setName(i.name);
      },
      (e) => live && setError(errorMessage(e)),
    );
    return () => {
      live = false;
    };
  }, [path]);

  const choose = useCallback(async () => {
    const picked = await shell.pickFile({ title: "Open project file", filters: [PROJECT_FILES] }).catch(() => null);
    if (picked) setPath(picked);
  }, [shell]);

  const run = async (action: () => Promise<void>) => {
    if (busy) return;
    setBusy(true);
    setError(null);
    setMessage(null);
    try {
      await action();
    } catch (e) {
      setError(errorMessage(e));
    } finally {
      setBusy(false);
    }
  };
  const doImport = () =>
    run(async () => {
      if (!path) return;
      const r = await importCvzNew({ path, epsNodeId: node ?? nodes[0]?.id ?? 1, code, name });
      setReport(r);
      setMessage(`Imported as ${code.trim()}. Open it from Projects (EPS).`);
    });
  const doMerge = () =>
    run(async () => {
      if (!path || !info || info.matchingProject === null) return;
      const projectId = info.matchingProject;
      const version = await projectVersionOf({ projectId });
      const r = await mergeCvz({ path, projectId, version, force: [...ticked] });
      setReport(r);
      setTicked(new Set());
      setMessage("Merged.");
    });
  const tick = (uuid: string, on: boolean) => {
    const next = new Set(ticked);
    if (on) next.add(uuid);
    else next.delete(uuid);
    setTicked(next);
  };

  const action = choice === "merge" ? (ticked.size > 0 ? `Take ${ticked.size} selected from the file` : "Merge") : "Import";
  return (
    <Dialog
      title="Open project file (.cvz)"
      onClose={props.onClose}
      testId="project-file-dialog"
      width={640}
      footer={
        <>
          <button type="button" className="btn" onClick={() => void choose()}>
            Choose file…
          </button>
          {info && (
            <button
              type="button"
              className="btn btn-primary"
              disabled={busy || !canWrite}
              title={canWrite ? undefined : "You do not have permission to do this."}
              onClick={() => void (choice === "merge" ? doMerge() : doImport())}
            >
              {action}
            </button>
          )}
          <button type="button" className="btn" onClick={props.onClose}>
            Close
          </button>
        </>
      }
    >
      {path && <p className="mono">{path}</p>}
      {!path && <p className="muted">Choose a project file to open.</p>}
      <Notice tone="error">{error}</Notice>
      <Notice tone="info" testId="cvz-message">
        {message}
      </Notice>
      {info && (
        <>
          <h3 data-testid="cvz-title">{`${info.code} — ${info.name}`}</h3>
          <p className="muted">{fileSummary(info)}</p>
          <div className="checks" role="radiogroup" aria-label="How to open the file">
            <label className="check">
              <input type="radio" name="cvz-choice" checked={choice === "new"} onChange={() => setChoice("new")} />
              <span className="grow"> Open as a new project</span>
            </label>
            <label className="check">
              <input type="radio" name="cvz-choice" checked={choice === "merge"} disabled={info.matchingProject === null} onChange={() => setChoice("merge")} />
              <span className="grow"> Merge into the same project here</span>
            </label>
          </div>
          {choice === "new" ? (
            <>
              <Field label="Code" value={code} onChange={setCode} maxLength={200} />
              <Field label="Name" value={name} onChange={setName} maxLength={200} />
              <Labelled label="EPS node">
                <select value={node ?? nodes[0]?.id ?? ""} onChange={(e) => setNode(Number(e.target.value))}>
                  {nodes.map((n) => (
                    <option key={n.id} value={n.id}>
                      {n.name}
                    </option>
                  ))}
                </select>
              </Labelled>
            </>
          ) : (
            <p className="muted">
              Rows are matched by their ULID: the newer version of each row wins; certified and paid applications here are never overwritten; rows changed here more
              recently are listed for you to choose.
            </p>
          )}
        </>
      )}
      {report && (
        <div data-testid="cvz-report">
          <p>{reportLine(report)}</p>
          {report.warnings.slice(0, 5).map((w, i) => (
            <p key={i} className="muted">
              {w}
            </p>
          ))}
          {report.conflicts.length > 0 && (
            <>
              <p>Changed here more recently — tick to take the file's version, then Merge again:</p>
              {report.conflicts.map((c) => (
                <label key={c.uuid} className="check">
                  <input type="checkbox" checked={ticked.has(c.uuid)} onChange={(e) => tick(c.uuid, e.target.checked)} /> {`${c.table}: ${c.label || c.uuid}`}{" "}
                  <span className="muted">{`(here ${shortTime(c.localUpdated)}, file ${shortTime(c.incomingUpdated)})`}</span>
                </label>
              ))}
            </>
          )}
        </div>
      )}
    </Dialog>
  );
}
