// Every change to a project carries the version the window holds. On a stale
// version the window loads the project again and asks the user to apply the
// change again; any other failure is shown as the back end worded it.
import { AlreadyShown, toProblem, type ProblemKind } from "./errors";

export const CONFLICT_NOTICE = "Someone saved a newer copy. The latest data is shown — please apply your change again.";
// The same notice in a form that keeps what the user typed over the newer
// copy: nothing is to be typed again, only saved.
export const CONFLICT_KEPT_NOTICE = "Someone saved a newer copy. The latest data is shown, and what you typed is kept — save again to apply it.";

// The conflict notice as a form shows it: `keepsTyped` for a form whose
// typed fields stay over the newer copy.
export function conflictNotice(notice: string | null | undefined, keepsTyped: boolean): string | null {
  if (notice === null || notice === undefined) return null;
  return keepsTyped && notice === CONFLICT_NOTICE ? CONFLICT_KEPT_NOTICE : notice;
}

export type ChangeOutcome<T> =
  | { ok: true; value: T }
  | { ok: false; conflict: true; message: string; currentVersion?: number }
  | { ok: false; conflict: false; kind: ProblemKind; message: string };

export interface VersionPort {
  // The version the window holds; null until it has loaded.
  current(): number | null;
  // Loads the window's data and the project's version again.
  refresh(): Promise<void>;
}

// `reloadAfter: false` leaves the data as it is after a change that went
// through, for a caller that applies the change's answer itself.
export async function runVersionedChange<T>(
  port: VersionPort,
  change: (version: number) => Promise<T>,
  opts: { reloadAfter?: boolean } = {},
): Promise<ChangeOutcome<T>> {
  let version = port.current();
  try {
    if (version === null) {
      await port.refresh();
      version = port.current();
    }
    if (version === null) throw new Error("The project's version could not be read.");
    const value = await change(version);
    // The change went through; a failed reload shows in the window itself.
    if (opts.reloadAfter !== false) await port.refresh().catch(() => undefined);
    return { ok: true, value };
  } catch (e) {
    const p = toProblem(e);
    if (p.kind === "conflict") {
      await port.refresh().catch(() => undefined);
      return { ok: false, conflict: true, message: CONFLICT_NOTICE, currentVersion: p.currentVersion };
    }
    return { ok: false, conflict: false, kind: p.kind, message: p.message };
  }
}

// Changes made from one window run one after another: each takes the version
// the one before it left, so a row saved as the focus leaves it and a form
// saved by the click that moved the focus never meet as a conflict.
export function changeQueue(): <T>(job: () => Promise<T>) => Promise<T> {
  let tail: Promise<unknown> = Promise.resolve();
  return (job) => {
    const next = tail.then(job);
    tail = next.catch(() => undefined);
    return next;
  };
}

// The value of a change that went through, for a form's submit action. A
// refusal throws the back end's message; a conflict throws quietly, since the
// window shows the conflict notice and the latest data instead, and so does a
// change the user declined.
export function changeValue<T>(out: ChangeOutcome<T>): T {
  if (out.ok) return out.value;
  // A change the user declined when asked wrote nothing and says nothing.
  if (!out.conflict && out.kind === "declined") throw new AlreadyShown(out.message);
  throw out.conflict ? new AlreadyShown(out.message) : new Error(out.message);
}
