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

let transport: Transport | null = null;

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

export async function invoke<T>(name: string, args: unknown): Promise<T> {
  if (!transport) throw new CommandFailure(null, "The application is not connected.");
  const answer = await transport(name, args ?? {});
  if ("ok" in answer) return answer.ok as T;
  if ("error" in answer) {
    watchers.forEach((fn) => fn(name, answer.error));
    throw new CommandFailure(answer.error, null);
  }
  throw new CommandFailure(null, answer.rejected);
}
