// The status bar: where you are, the latest message, and background jobs with
// their progress. Jobs are followed from the first event on, whether or not
// the command that started them has answered yet.
import { useEffect, useRef, useState, useSyncExternalStore } from "react";
import { cancelJob, type Session, type WorkspaceInfo } from "../generated/bindings";
import { jobBoard, jobLabel, type JobEntry } from "../lib/jobs";
import { Icon } from "../lib/ui/icons";

// A finished job stays in the summary this long, then only in the list.
const FINISHED_VISIBLE_MS = 10_000;

function statusText(j: JobEntry): string {
  switch (j.status) {
    case "running":
      return `${j.progress}%${j.message ? ` — ${j.message}` : ""}`;
    case "done":
      return "done";
    case "cancelled":
      return "cancelled";
    case "failed":
      return `failed${j.error ? ` — ${j.error}` : ""}`;
  }
}

export function StatusBar(props: { workspace: WorkspaceInfo; session: Session; message: string | null }) {
  const jobs = useSyncExternalStore(jobBoard.subscribe, jobBoard.snapshot);
  const [listOpen, setListOpen] = useState(false);
  const [now, setNow] = useState(Date.now());
  const running = jobs.filter((j) => j.status === "running");
  const recent = jobs.filter((j) => j.status !== "running" && now - j.seenAt < FINISHED_VISIBLE_MS);

  // Re-render once the newest finished job should leave the summary.
  useEffect(() => {
    if (!recent.length) return;
    const t = setTimeout(() => setNow(Date.now()), FINISHED_VISIBLE_MS);
    return () => clearTimeout(t);
  }, [recent.length, jobs]);
  useEffect(() => setNow(Date.now()), [jobs]);

  // The list closes with a click elsewhere, with Escape, and once it is empty.
  const bar = useRef<HTMLElement>(null);
  useEffect(() => {
    if (!listOpen) return;
    const away = (e: MouseEvent) => {
      if (!bar.current?.contains(e.target as Node)) setListOpen(false);
    };
    const esc = (e: KeyboardEvent) => e.key === "Escape" && setListOpen(false);
    document.addEventListener("mousedown", away);
    document.addEventListener("keydown", esc);
    return () => {
      document.removeEventListener("mousedown", away);
      document.removeEventListener("keydown", esc);
    };
  }, [listOpen]);
  useEffect(() => {
    if (jobs.length === 0) setListOpen(false);
  }, [jobs.length]);

  const lead = running[0] ?? recent[0];
  return (
    <footer className="statusbar" data-testid="status-bar" ref={bar}>
      <span className="sb-item sb-ws" title={props.workspace.path}>
        <Icon name="db" size={13} /> {props.workspace.name}
        <span className="muted"> · {props.workspace.fileName}</span>
      </span>
      <span className="sb-msg" role="status" data-testid="status-message">
        {props.message}
      </span>
      {jobs.length > 0 && (
        <button type="button" className={`sb-jobs sb-job-${lead?.status ?? "none"}`} onClick={() => setListOpen(!listOpen)} data-testid="job-summary">
          {lead ? (
            <>
              {lead.status === "running" && (
                <span className="sb-bar">
                  <span style={{ width: `${lead.progress}%` }} />
                </span>
              )}
              <span>
                {jobLabel(lead.kind)}: {statusText(lead)}
              </span>
              {running.length > 1 && <span className="muted"> (+{running.length - 1})</span>}
            </>
          ) : (
            <span className="muted">Jobs</span>
          )}
        </button>
      )}
      <span className="sb-item sb-user">
        <Icon name="user" size={13} /> {props.session.name}
        {props.session.edition === "viewer" && <span className="tag">Viewer</span>}
      </span>
      {listOpen && (
        <div className="job-list" role="dialog" aria-label="Background jobs" data-testid="job-list">
          <div className="job-list-head">
            <span>Background jobs</span>
            <button type="button" className="link" onClick={() => jobBoard.clearFinished()}>
              Clear finished
            </button>
          </div>
          {jobs.map((j) => (
            <div key={j.jobId} className={`job-row job-${j.status}`}>
              <div className="job-top">
                <span className="job-name">{jobLabel(j.kind)}</span>
                {j.status === "running" && (
                  <button type="button" className="link" onClick={() => void cancelJob({ jobId: j.jobId }).catch(() => undefined)}>
                    Cancel
                  </button>
                )}
              </div>
              <div className="job-state">{statusText(j)}</div>
              {j.status === "running" && (
                <span className="sb-bar sb-bar-wide">
                  <span style={{ width: `${j.progress}%` }} />
                </span>
              )}
            </div>
          ))}
        </div>
      )}
    </footer>
  );
}
