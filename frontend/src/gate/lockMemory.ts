// A locked session survives a reload of the page: the back end still holds
// the user, so the page comes back to the lock screen rather than to sign-in.
import type { Session } from "../generated/bindings";

const KEY = "corvane.locked";

export function rememberLock(workspacePath: string, session: Session): void {
  sessionStorage.setItem(KEY, JSON.stringify({ workspacePath, session }));
}

export function forgetLock(): void {
  sessionStorage.removeItem(KEY);
}

export function recallLock(workspacePath: string): Session | null {
  try {
    const v = JSON.parse(sessionStorage.getItem(KEY) ?? "null") as { workspacePath: string; session: Session } | null;
    return v && v.workspacePath === workspacePath ? v.session : null;
  } catch {
    return null;
  }
}
