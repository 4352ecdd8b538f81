// The open windows, each under a slim title bar, or the start page when none
// is shown. Every window opened stays mounted while the session lasts (see
// activeWindow): the one shown sits in the page, the others wait outside the
// document, where nothing can reach them by keyboard, pointer or a search of
// the page, and where they take no focus. A window out of sight keeps the
// shell's services as they were when it was last shown, so that a change of
// open projects or of the window shown costs it nothing until it comes back.
import { memo, useLayoutEffect, useRef, useState, type ComponentType } from "react";
import { createPortal } from "react-dom";
import type { ModuleDef, Session, StageDef, WorkspaceInfo } from "../generated/bindings";
import { ShellContext, WindowShownContext, useShell, type ShellApi, type WindowProps, type WindowShown } from "../lib/shellApi";
import { windowFor } from "../windows/registry";
import { keptWindows, mountKey, type ActiveWindow } from "./activeWindow";

export function WindowHost(props: {
  modules: ModuleDef[];
  active: ActiveWindow | null;
  stages: StageDef[];
  session: Session;
  workspace: WorkspaceInfo;
  onOpen(key: string, intent?: string): void;
  // Absent for a user who may not add them.
  onAddDemos?: () => void;
  demoBusy: boolean;
}) {
  const [host, setHost] = useState<HTMLDivElement | null>(null);
  const [kept, setKept] = useState<readonly ActiveWindow[]>([]);
  const moduleOf = (key: string) => props.modules.find((m) => m.key === key) ?? null;
  const shownModule = props.active ? moduleOf(props.active.key) : null;
  const next = keptWindows(kept, props.active, (key) => moduleOf(key) !== null);
  if (next !== kept) setKept(next);
  return (
    <>
      {!shownModule && (
        <StartPage
          session={props.session}
          workspace={props.workspace}
          canOpen={(key) => moduleOf(key) !== null}
          onOpen={props.onOpen}
          onAddDemos={props.onAddDemos}
          demoBusy={props.demoBusy}
        />
      )}
      <div className="win-host" ref={setHost} />
      {host &&
        next.map((k) => (
          <KeptWindow
            key={mountKey(k)}
            host={host}
            module={moduleOf(k.key)!}
            intent={k.intent}
            shown={k.key === shownModule?.key}
            stages={props.stages}
            session={props.session}
          />
        ))}
    </>
  );
}

function KeptWindow(props: { host: HTMLElement; module: ModuleDef; intent?: string; shown: boolean; stages: StageDef[]; session: Session }) {
  const m = props.module;
  const shell = useShell();
  // The box the window is drawn in, moved into the page while it is shown.
  const [box] = useState(() => {
    const el = document.createElement("div");
    el.className = "win-kept";
    return el;
  });
  // Drawn only once its box is in the page, so the window's first focus and
  // measures find it there.
  const [placed, setPlaced] = useState(false);
  const [seen, setSeen] = useState<{ api: ShellApi; state: WindowShown }>({ api: shell, state: { shown: true, returns: 0 } });
  const left = useRef<{ focus: Element | null; scrolled: [Element, number, number][] }>({ focus: null, scrolled: [] });

  useLayoutEffect(() => {
    if (!props.shown) return;
    props.host.appendChild(box);
    setPlaced(true);
    // Back where the user left it: the scroll of every pane and the focus.
    for (const [el, top, scrollLeft] of left.current.scrolled) {
      el.scrollTop = top;
      el.scrollLeft = scrollLeft;
    }
    const focus = left.current.focus;
    if (focus instanceof HTMLElement && box.contains(focus)) focus.focus({ preventScroll: true });
    const remember = (e: FocusEvent) => (left.current.focus = e.target as Element);
    box.addEventListener("focusin", remember);
    return () => {
      box.removeEventListener("focusin", remember);
      left.current.scrolled = [...box.querySelectorAll("*")].filter((el) => el.scrollTop || el.scrollLeft).map((el) => [el, el.scrollTop, el.scrollLeft]);
      // What is being typed is left as leaving any field leaves it.
      if (box.contains(document.activeElement)) (document.activeElement as HTMLElement).blur();
      box.remove();
    };
  }, [props.shown, props.host, box]);

  // The services follow the shell while the window is shown; out of sight it
  // keeps the ones it last saw. Each return is counted.
  if (props.shown && (seen.api !== shell || !seen.state.shown))
    setSeen({ api: shell, state: seen.state.shown ? seen.state : { shown: true, returns: seen.state.returns + 1 } });
  else if (!props.shown && seen.state.shown) setSeen({ api: seen.api, state: { shown: false, returns: seen.state.returns } });

  if (!placed) return null;
  const access = props.session.modules[m.key] === "write" ? "write" : "read";
  const stage = props.stages.find((s) => s.no === m.stage);
  return createPortal(
    <section className="win" aria-label={m.title} data-testid="active-window" data-key={m.key}>
      <header className="win-head">
        <div className="win-crumb">{stage ? `${stage.no} · ${stage.title}` : ""}</div>
        <div className="win-title-row">
          <h1 className="win-title">{m.title}</h1>
          <span className="win-alias">{m.alias}</span>
          {access === "read" && <span className="tag tag-ro">Read only</span>}
          {props.session.edition === "viewer" && access === "write" && <span className="tag tag-ro">Viewer edition</span>}
        </div>
      </header>
      <div className="win-body">
        <ShellContext.Provider value={seen.api}>
          <WindowShownContext.Provider value={seen.state}>
            <WindowBody window={windowFor(m.key)} module={m} access={access} intent={props.intent} />
          </WindowShownContext.Provider>
        </ShellContext.Provider>
      </div>
    </section>,
    box,
  );
}

// The window itself, drawn again only when what it is given changes.
const WindowBody = memo(function WindowBody(props: WindowProps & { window: ComponentType<WindowProps> }) {
  const { window: Window, ...rest } = props;
  return <Window {...rest} />;
});

interface FirstStep {
  title: string;
  text: string;
  action: string;
  run(): void;
  disabled?: boolean;
}

// The ways in for a newcomer: a project of their own, the demo projects to
// look around in, and the guide; each shown only where the user may go.
function StartPage(props: {
  session: Session;
  workspace: WorkspaceInfo;
  canOpen(key: string): boolean;
  onOpen(key: string, intent?: string): void;
  onAddDemos?: () => void;
  demoBusy: boolean;
}) {
  const shell = useShell();
  const steps: FirstStep[] = [];
  if (props.canOpen("projects")) {
    steps.push(
      shell.canWrite("projects")
        ? {
            title: "Start a project",
            text: "Make a project in Projects (EPS), then open it: every window works on the open project.",
            action: "New project…",
            run: () => props.onOpen("projects", "new_project"),
          }
        : { title: "Open your project", text: "Find your project in Projects (EPS) and open it.", action: "Projects (EPS)", run: () => props.onOpen("projects") },
    );
  }
  if (props.onAddDemos) {
    steps.push({
      title: "Look around with sample data",
      text: "Three demo projects with bills, applications and registers filled in (also in Tools → Add demo projects).",
      action: "Add demo projects",
      run: props.onAddDemos,
      disabled: props.demoBusy,
    });
  }
  if (props.canOpen("user_guide")) {
    steps.push({
      title: "Learn the way through",
      text: "The user guide walks a contract from set-up to the final account, window by window.",
      action: "User guide",
      run: () => props.onOpen("user_guide"),
    });
  }
  return (
    <section className="start" data-testid="start-page">
      <div className="start-inner">
        <div className="win-crumb">{props.workspace.name}</div>
        <h1 className="start-title">Good to see you, {props.session.name}.</h1>
        {steps.length > 0 && (
          <>
            <h2 className="start-sub">First steps</h2>
            <ol className="start-steps" aria-label="First steps">
              {steps.map((st) => (
                <li key={st.title}>
                  <div className="start-step-text">
                    <strong>{st.title}</strong>
                    <div className="muted">{st.text}</div>
                  </div>
                  <button type="button" className="btn" disabled={st.disabled} onClick={st.run}>
                    {st.action}
                  </button>
                </li>
              ))}
            </ol>
          </>
        )}
        <p className="muted">Choose a window in the navigator, or go straight to one from the command line.</p>
        <dl className="start-keys">
          <dt>
            <kbd>Ctrl</kbd> <kbd>K</kbd>
          </dt>
          <dd>Command line: type an alias such as BOQ or IPC, or part of a window's title</dd>
          <dt>
            <kbd>F10</kbd>
          </dt>
          <dd>Menu bar; arrow keys move between menus and entries</dd>
          <dt>
            <kbd>↑</kbd> <kbd>↓</kbd>
          </dt>
          <dd>Move through the navigator; Enter opens a window</dd>
        </dl>
      </div>
    </section>
  );
}
