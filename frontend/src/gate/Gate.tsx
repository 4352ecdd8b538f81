// The way into the application: workspace, first administrator, sign-in,
// forced password change, then the shell. The gate also owns the idle lock
// and the files the operating system hands over, since both outlive any one
// screen.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import {
  FILE_OPENED_EVENT,
  currentSession,
  closeWorkspace,
  lockSession,
  logout,
  takeOpenedFile,
  workspaceStatus,
  type Session,
  type WorkspaceInfo,
  type WorkspaceStatus,
} from "../generated/bindings";
import { watchCommandErrors } from "../invoke";
import { errorMessage } from "../lib/errors";
import { IdleWatch, idleSettings, watchActivity } from "../lib/idle";
import { flushDrafts } from "../lib/drafts";
import { isWorkspaceFile } from "../lib/paths";
import { Notice } from "../lib/ui/Notice";
import { listen } from "../transport";
import { saveDiagnostics } from "../shell/DiagnosticsDialog";
import { Shell } from "../shell/Shell";
import { ChangePasswordScreen } from "./ChangePasswordScreen";
import { FirstAdminScreen } from "./FirstAdminScreen";
import { GateFrame } from "./GateFrame";
import { gateStep, openingNotes } from "./gateStep";
import { LockScreen } from "./LockScreen";
import { forgetLock, recallLock, rememberLock } from "./lockMemory";
import { OfferedWorkspace } from "./OfferedWorkspace";
import { SignInScreen } from "./SignInScreen";
import { WorkspaceScreen } from "./WorkspaceScreen";
import "./gate.css";

type Screen =
  | { kind: "loading" }
  | { kind: "unreachable"; message: string }
  | { kind: "workspace"; status: WorkspaceStatus }
  | { kind: "firstAdmin"; workspace: WorkspaceInfo }
  | { kind: "signIn"; workspace: WorkspaceInfo }
  | { kind: "changePassword"; workspace: WorkspaceInfo; session: Session }
  | { kind: "shell"; workspace: WorkspaceInfo; session: Session };

const idle = idleSettings(window.location.search);

const RESTORED = "The workspace was restored from a backup. Please sign in again.";

export function Gate() {
  const [screen, setScreen] = useState<Screen>({ kind: "loading" });
  // The user whose session is locked; null while nothing is locked.
  const [lockedAs, setLockedAs] = useState<Session | null>(null);
  const locked = lockedAs !== null;
  const [notes, setNotes] = useState<string[]>([]);
  const [offeredWorkspace, setOfferedWorkspace] = useState<string | null>(null);
  const [projectFile, setProjectFile] = useState<string | null>(null);
  const [toast, setToast] = useState<string | null>(null);
  const layer = useRef<HTMLDivElement>(null);
  const screenRef = useRef(screen);
  const lockedRef = useRef(locked);
  screenRef.current = screen;
  lockedRef.current = locked;

  // Bumped when another program's restore replaced what the shell shows, so
  // every window reads the restored workspace afresh.
  const [shellKey, setShellKey] = useState(0);

  // `notice`: the sign-in was the first after another program's restore.
  const enter = useCallback((workspace: WorkspaceInfo, session: Session, notice?: string | null) => {
    forgetLock();
    setLockedAs(null);
    if (notice) {
      setToast(notice);
      setShellKey((k) => k + 1);
    }
    setScreen(session.mustChangePassword ? { kind: "changePassword", workspace, session } : { kind: "shell", workspace, session });
  }, []);

  // Asks the back end where things stand and shows the matching step.
  const resolve = useCallback(async () => {
    try {
      const status = await workspaceStatus();
      const session = status.open && status.open.hasUsers ? await currentSession() : null;
      const step = gateStep(status, session);
      // Nobody usable is signed in: a session this page locked is still waiting.
      const waiting = step === "signIn" && status.open ? recallLock(status.open.path) : null;
      if (!waiting) forgetLock();
      setLockedAs(waiting);
      if (step === "workspace" || !status.open) setScreen({ kind: "workspace", status });
      else if (step === "firstAdmin") setScreen({ kind: "firstAdmin", workspace: status.open });
      else if (step === "signIn") setScreen({ kind: "signIn", workspace: status.open });
      else enter(status.open, session!);
    } catch (e) {
      setScreen({ kind: "unreachable", message: errorMessage(e) });
    }
  }, [enter]);

  const showWorkspaceScreen = useCallback(async () => {
    try {
      setScreen({ kind: "workspace", status: await workspaceStatus() });
    } catch (e) {
      setScreen({ kind: "unreachable", message: errorMessage(e) });
    }
  }, []);

  const opened = useCallback(
    (info: WorkspaceInfo) => {
      setOfferedWorkspace(null);
      setNotes(openingNotes(info));
      void resolve();
    },
    [resolve],
  );

  const takeFile = useCallback(async () => {
    try {
      const path = await takeOpenedFile();
      if (!path) return;
      if (isWorkspaceFile(path)) setOfferedWorkspace(path);
      else setProjectFile(path);
    } catch {
      // Nothing was taken; the file stays pending for the next event.
    }
  }, []);

  // Start: where things stand, then the file the command line left for us.
  useEffect(() => {
    void resolve().then(takeFile);
    return listen(FILE_OPENED_EVENT, () => void takeFile());
  }, [resolve, takeFile]);

  // A session or workspace that vanished under a running screen (a user
  // deactivated meanwhile, a workspace closed) sends the user back.
  useEffect(
    () =>
      watchCommandErrors((_name, error) => {
        const kind = screenRef.current.kind;
        if (lockedRef.current || (kind !== "shell" && kind !== "changePassword")) return;
        // Another program restored the workspace under this one: the sign-in says so.
        if (error.kind === "notLoggedIn" && error.message === RESTORED) setNotes([RESTORED]);
        if (error.kind === "notLoggedIn" || error.kind === "noWorkspace") void resolve();
      }),
    [resolve],
  );

  // Nothing under the lock screen can be reached by keyboard or pointer; set
  // as the lock screen comes and goes, so the focus can go back under it.
  useLayoutEffect(() => {
    if (layer.current) layer.current.inert = locked;
  }, [locked]);

  useEffect(() => {
    if (!toast) return;
    const t = setTimeout(() => setToast(null), 6000);
    return () => clearTimeout(t);
  }, [toast]);

  const lock = useCallback(async () => {
    if (lockedRef.current) return;
    // Typing still in an editor is saved while the session can still save it.
    await flushDrafts();
    const current = screenRef.current;
    if (lockedRef.current || (current.kind !== "shell" && current.kind !== "changePassword")) return;
    rememberLock(current.workspace.path, current.session);
    setLockedAs(current.session);
    lockSession().catch(() => undefined);
  }, []);

  // The idle lock runs while a session is open and not locked.
  const sessionOpen = (screen.kind === "shell" || screen.kind === "changePassword") && !locked;
  useEffect(() => {
    if (!sessionOpen) return;
    const watch = new IdleWatch(idle, lock);
    const unwatch = watchActivity(window, watch);
    watch.start();
    return () => {
      unwatch();
      watch.stop();
    };
  }, [sessionOpen, lock]);

  const signOut = useCallback(async () => {
    forgetLock();
    await logout().catch(() => undefined);
    setNotes([]);
    await resolve();
  }, [resolve]);

  const afterPasswordChange = useCallback(async () => {
    await resolve();
  }, [resolve]);

  let body: JSX.Element;
  switch (screen.kind) {
    case "loading":
      body = <div className="gate-loading" data-testid="loading" />;
      break;
    case "unreachable":
      body = (
        <GateFrame testId="unreachable-screen">
          <h1 className="gate-title">Corvane is not responding</h1>
          <Notice tone="error">{screen.message}</Notice>
          <button type="button" className="btn btn-primary btn-wide" onClick={() => void resolve()}>
            Try again
          </button>
        </GateFrame>
      );
      break;
    case "workspace":
      body = (
        <WorkspaceScreen
          key={JSON.stringify(screen.status)}
          status={screen.status}
          onOpened={opened}
          onContinue={() => void resolve()}
          onDiagnostics={() => {
            const near = screen.status.open?.path ?? screen.status.defaultPath;
            void saveDiagnostics(near).then((text) => text && setToast(text));
          }}
        />
      );
      break;
    case "firstAdmin":
      body = (
        <FirstAdminScreen
          workspace={screen.workspace}
          notes={notes}
          onSession={(s) => enter(screen.workspace, s)}
          onChangeWorkspace={() => void showWorkspaceScreen()}
        />
      );
      break;
    case "signIn":
      body = (
        <SignInScreen
          workspace={screen.workspace}
          notes={notes}
          onSession={(s) => enter(screen.workspace, s, s.notice)}
          onChangeWorkspace={() => void showWorkspaceScreen()}
        />
      );
      break;
    case "changePassword":
      body = <ChangePasswordScreen session={screen.session} onDone={() => void afterPasswordChange()} onSignOut={() => void signOut()} />;
      break;
    case "shell":
      body = (
        <Shell
          key={shellKey}
          workspace={screen.workspace}
          session={screen.session}
          locked={locked}
          projectFile={projectFile}
          onProjectFileDone={() => setProjectFile(null)}
          onLock={lock}
          onSignOut={() => void signOut()}
          onRefresh={() => void resolve()}
          onRestored={(note) => {
            setNotes(note ? [note] : []);
            void resolve();
          }}
          onWorkspaceScreen={() => void showWorkspaceScreen()}
          onCloseWorkspace={() => void closeWorkspace().finally(() => void resolve())}
        />
      );
      break;
  }

  const session = screen.kind === "shell" || screen.kind === "changePassword" ? screen.session : null;
  const workspace = "workspace" in screen ? screen.workspace : null;
  return (
    <>
      <div className="gate-layer" ref={layer} aria-hidden={locked || undefined}>
        {body}
      </div>
      {toast && (
        <div className="toast" role="status" data-testid="toast">
          {toast}
        </div>
      )}
      {lockedAs && workspace && (
        <LockScreen session={lockedAs} workspaceName={workspace.name} onUnlocked={(s) => enter(workspace, s, s.notice)} onSignOut={() => void signOut()} />
      )}
      {offeredWorkspace && !locked && (
        <OfferedWorkspace path={offeredWorkspace} signedIn={session !== null} onOpened={opened} onClose={() => setOfferedWorkspace(null)} />
      )}
    </>
  );
}
