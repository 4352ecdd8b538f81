// Background jobs as the front end follows them. Progress events may arrive
// before the starting command has answered with the job id, so the board keeps
// every job it hears of, known or not, and waiting for a job that has already
// ended resolves at once.
import { JOB_PROGRESS_EVENT, type JobStatus } from "../generated/bindings";
import { JOB_KIND_LABELS, labelOf } from "./labels";

// The event's payload as the board keeps it: a kind it does not know is kept
// as sent.
export interface JobProgress {
  jobId: string;
  kind: string;
  status: JobStatus;
  progress: number;
  message: string | null;
  error: string | null;
}

export interface JobEntry extends JobProgress {
  // When the board last heard of the job (ms since the epoch).
  seenAt: number;
}

export function jobLabel(kind: string): string {
  return labelOf(JOB_KIND_LABELS, kind);
}

export function isFinal(status: JobStatus): boolean {
  return status !== "running";
}

function readProgress(payload: unknown): JobProgress | null {
  if (!payload || typeof payload !== "object") return null;
  const p = payload as Record<string, unknown>;
  if (typeof p.jobId !== "string" || typeof p.status !== "string") return null;
  return {
    jobId: p.jobId,
    kind: typeof p.kind === "string" ? p.kind : "",
    status: p.status as JobStatus,
    progress: typeof p.progress === "number" ? Math.max(0, Math.min(100, p.progress)) : 0,
    message: typeof p.message === "string" ? p.message : null,
    error: typeof p.error === "string" ? p.error : null,
  };
}

export class JobBoard {
  private jobs = new Map<string, JobEntry>();
  private list: JobEntry[] = [];
  private listeners = new Set<() => void>();
  private waiters = new Map<string, Array<(p: JobProgress) => void>>();

  constructor(private readonly now: () => number = Date.now) {}

  // Takes one `job://progress` payload; anything malformed is ignored.
  apply(payload: unknown): void {
    const p = readProgress(payload);
    if (!p) return;
    const old = this.jobs.get(p.jobId);
    // A job has exactly one final report; nothing after it counts.
    if (old && isFinal(old.status)) return;
    this.jobs.set(p.jobId, { ...p, seenAt: this.now() });
    this.changed();
    if (isFinal(p.status)) {
      const w = this.waiters.get(p.jobId);
      this.waiters.delete(p.jobId);
      w?.forEach((fn) => fn(p));
    }
  }

  // Resolves with the job's final report, also when it came before the call.
  waitFor(jobId: string): Promise<JobProgress> {
    const known = this.jobs.get(jobId);
    if (known && isFinal(known.status)) return Promise.resolve(known);
    return new Promise((resolve) => {
      const list = this.waiters.get(jobId) ?? [];
      list.push(resolve);
      this.waiters.set(jobId, list);
    });
  }

  get(jobId: string): JobEntry | undefined {
    return this.jobs.get(jobId);
  }

  // Forgets the jobs that have ended.
  clearFinished(): void {
    let any = false;
    for (const [id, j] of this.jobs) {
      if (isFinal(j.status)) {
        this.jobs.delete(id);
        any = true;
      }
    }
    if (any) this.changed();
  }

  // Newest first; the same array until something changes.
  snapshot = (): JobEntry[] => this.list;

  subscribe = (fn: () => void): (() => void) => {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  };

  private changed(): void {
    this.list = [...this.jobs.values()].sort((a, b) => b.seenAt - a.seenAt);
    this.listeners.forEach((fn) => fn());
  }
}

// The one board of the page, fed from the moment the transport connects.
export const jobBoard = new JobBoard();

export function followJobEvents(listen: (event: string, fn: (payload: unknown) => void) => () => void): () => void {
  return listen(JOB_PROGRESS_EVENT, (payload) => jobBoard.apply(payload));
}
