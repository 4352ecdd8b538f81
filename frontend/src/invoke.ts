// The one way the front end reaches the back end: a named command with a JSON
// argument object, answered with a result, a CommandError or a plain-text
// rejection.
import type { CommandError } from "./generated/bindings";

export type Transport = (name: string, args: unknown) => Promise<Envelope>;

export type Envelope = { ok: unknown } | { error: CommandError } | { rejected: string };

export class CommandFailure extends Error {
  constructor(
    readonly error: CommandError | null,
    readonly rejection: string | null,
  ) {
    super(error ? error.message : (rejection ?? "The command failed."));
  }
}

// The user answered "Cancel" to the question a refusal of kind "issued"
// raised: nothing was written, and the window has nothing to report.
export class ChangeDeclined extends CommandFailure {}

let transport: Transport | null = null;

// Asks the user about a write the back end refused because it would move
// what an application already sent out values; true sends it again,
// confirmed for the change the question showed (its fingerprint). Set by the
// shell once it can show the question.
export type IssuedAsker = (refusal: CommandError) => Promise<boolean>;
let askIssued: IssuedAsker | null = null;

export function setIssuedAsker(fn: IssuedAsker | null): void {
  askIssued = fn;
}

// The gate watches every failure: a session or workspace that has gone away
// (a deactivated user, a closed workspace) sends the user back through it.
type FailureWatcher = (name: string, error: CommandError) => void;
const watchers = new Set<FailureWatcher>();

export function watchCommandErrors(fn: FailureWatcher): () => void {
  watchers.add(fn);
  return () => watchers.delete(fn);
}

export function setTransport(t: Transport): void {
  transport = t;
}

// A number JSON cannot carry (NaN from a text that is no number) would go as
// null and come back as the argument reader's text; no call carries one.
export function holdsNonNumber(value: unknown, depth = 0): boolean {
  if (typeof value === "number") return !Number.isFinite(value);
  if (value === null || typeof value !== "object" || depth > 32) return false;
  return Object.values(value as Record<string, unknown>).some((v) => holdsNonNumber(v, depth + 1));
}
export const NOT_A_NUMBER = "A field that takes a number holds something else. Correct it and try again.";

export async function invoke<T>(name: string, args: unknown): Promise<T> {
  if (!transport) throw new CommandFailure(null, "The application is not connected.");
  if (holdsNonNumber(args)) throw new CommandFailure(null, NOT_A_NUMBER);
  const answer = await transport(name, args ?? {});
  if ("ok" in answer) return answer.ok as T;
  if ("error" in answer) {
    watchers.forEach((fn) => fn(name, answer.error));
    // Every writer gets the question this way, so none can forget to ask.
    // The answer names the change the question showed: where the write
    // would now move something else (another write landed in between), the
    // back end refuses it again with the new figures, and the user is asked
    // about those.
    const sent = (args ?? {}) as Record<string, unknown>;
    const fingerprint = answer.error.issued?.fingerprint;
    if (answer.error.kind === "issued" && askIssued && fingerprint) {
      if (!(await askIssued(answer.error))) throw new ChangeDeclined(answer.error, null);
      return invoke<T>(name, { ...sent, confirmIssued: fingerprint });
    }
    throw new CommandFailure(answer.error, null);
  }
  throw new CommandFailure(null, answer.rejected);
}
