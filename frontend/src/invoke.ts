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

export function setTransport(t: Transport): void {
  transport = t;
}

export async function invoke<T>(name: string, args: unknown): Promise<T> {
  if (!transport) throw new CommandFailure(null, "The application is not connected.");
  const answer = await transport(name, args ?? {});
  if ("ok" in answer) return answer.ok as T;
  if ("error" in answer) throw new CommandFailure(answer.error, null);
  throw new CommandFailure(null, answer.rejected);
}
