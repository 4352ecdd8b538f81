// The fixed order of the gate: a workspace, its first administrator, a
// signed-in user, and a password that no longer has to be changed.
import type { Session, WorkspaceStatus } from "../generated/bindings";

export type GateStep = "workspace" | "firstAdmin" | "signIn" | "changePassword" | "shell";

export function gateStep(status: WorkspaceStatus, session: Session | null): GateStep {
  if (!status.open) return "workspace";
  if (!status.open.hasUsers) return "firstAdmin";
  if (!session) return "signIn";
  return session.mustChangePassword ? "changePassword" : "shell";
}

// What the user should know about the file that was just opened.
export function openingNotes(info: { recoveredFromUncleanShutdown: boolean; preMigrationBackup: string | null }): string[] {
  const notes: string[] = [];
  if (info.recoveredFromUncleanShutdown) notes.push("This workspace was not closed properly last time. Its integrity check passed.");
  if (info.preMigrationBackup) notes.push(`The workspace was upgraded for this version of Corvane. A copy of the earlier file was kept: ${info.preMigrationBackup}`);
  return notes;
}
