// Turns whatever a failed call threw into the one shape the screens show:
// the back end's kind and message, word for word.
import type { CommandErrorKind } from "../generated/bindings";
import { ChangeDeclined, CommandFailure } from "../invoke";

// "declined": the user cancelled the question before a change to figures
// already sent out, so nothing was written and nothing is said.
export type ProblemKind = CommandErrorKind | "rejected" | "unreachable" | "declined";

export interface Problem {
  kind: ProblemKind;
  message: string;
  currentVersion?: number;
}

export const UNREACHABLE_MESSAGE = "Corvane could not be reached. Check that the application is still running.";

export function toProblem(e: unknown): Problem {
  if (e instanceof ChangeDeclined) return { kind: "declined", message: "" };
  if (e instanceof CommandFailure) {
    if (e.error) {
      const p: Problem = { kind: e.error.kind, message: e.error.message };
      if (e.error.kind === "conflict" && typeof e.error.currentVersion === "number") p.currentVersion = e.error.currentVersion;
      return p;
    }
    return { kind: "rejected", message: argumentWords(e.rejection ?? e.message) };
  }
  // fetch rejects with a TypeError when the loopback server is gone.
  if (e instanceof TypeError) return { kind: "unreachable", message: UNREACHABLE_MESSAGE };
  if (e instanceof Error) return { kind: "rejected", message: e.message };
  return { kind: "rejected", message: String(e) };
}

// The shell's reader of arguments answers in its own terms ("invalid args
// `terms` for command `update_terms`: invalid type: null, expected i32"); a
// window shows words instead. The forms check what they send, so this is met
// only when one of them missed a case.
export const ARGUMENT_WORDS = "Something typed here could not be read. Check the numbers and dates in the form and try again.";
function argumentWords(rejection: string): string {
  return rejection.startsWith("invalid args `") ? ARGUMENT_WORDS : rejection;
}

export function errorMessage(e: unknown): string {
  return toProblem(e).message;
}

export function isConflict(e: unknown): boolean {
  return toProblem(e).kind === "conflict";
}

export function isDeclined(e: unknown): boolean {
  return e instanceof ChangeDeclined;
}

// A failure the screen already reports another way (the conflict notice of a
// stale change): a form adds no message of its own for it.
export class AlreadyShown extends Error {}
