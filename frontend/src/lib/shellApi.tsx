// What the shell offers the windows: the session's access, the open projects,
// opening another window, asking for a path, a line in the status bar, the
// details pane, the Edit menu's undo and redo, and the user's settings. The
// shell provides it; windows and the gate use it without importing the shell.
import { createContext, useContext, useEffect, useRef, type ReactNode } from "react";
import { createPortal } from "react-dom";
import type { Access, ModuleCatalogue, ModuleDef, Session, WindowKey, WorkspaceInfo } from "../generated/bindings";
import type { PickFileOptions, SaveFileOptions } from "./fileDialogs";

// What the shell hands every window. The registry lists the windows and the
// shell hosts them from it; a window never imports either.
export interface WindowProps {
  module: ModuleDef;
  // The session's access to this window: read shows a read-only view.
  access: "read" | "write";
  // Where a menu entry asked the window to open (a tab, a dialog), if anywhere.
  intent?: string;
}

export interface OpenProject {
  id: number;
  code: string;
  name: string;
}

export interface EditCommands {
  undo?: () => void;
  redo?: () => void;
}

export interface PathPromptOptions {
  title: string;
  label: string;
  initial: string;
  confirm: string;
}

export interface ShellApi {
  session: Session;
  workspace: WorkspaceInfo;
  catalogue: ModuleCatalogue;
  access(moduleKey: WindowKey): Access;
  // Write access in the full edition: what every change needs.
  canWrite(moduleKey: WindowKey): boolean;
  activeWindow: ModuleDef | null;
  // `intent` names a place in the window (a dialog it opens at once).
  openWindow(moduleKey: WindowKey, intent?: string): void;
  openProjects: OpenProject[];
  setOpenProjects(projects: OpenProject[]): void;
  promptPath(options: PathPromptOptions): Promise<string | null>;
  // A file to read, or null when the user cancels.
  pickFile(options: PickFileOptions): Promise<string | null>;
  // Where to write a file, or null when the user cancels.
  saveFile(options: SaveFileOptions): Promise<string | null>;
  notify(text: string): void;
  detailsTarget: HTMLElement | null;
  setEditCommands(commands: EditCommands | null): void;
  // The user's settings by key, each value its stored JSON text.
  userSettings: Record<string, string>;
  saveUserSetting(key: string, value: unknown): Promise<void>;
}

export const ShellContext = createContext<ShellApi | null>(null);

export function useShell(): ShellApi {
  const api = useContext(ShellContext);
  if (!api) throw new Error("useShell is used outside the shell.");
  return api;
}

export function accessOf(session: Session, moduleKey: string): Access {
  return session.modules[moduleKey] ?? "none";
}

// Why a form saved under `moduleKey`'s access opens read-only for this
// session, in the words the form shows; null when the session may save it.
export function readOnlyReason(shell: Pick<ShellApi, "session" | "catalogue">, moduleKey: WindowKey): string | null {
  if (shell.session.edition !== "full") return "This edition is read-only: the form shows what is saved.";
  if (accessOf(shell.session, moduleKey) === "write") return null;
  const title = shell.catalogue.modules.find((m) => m.key === moduleKey)?.title ?? moduleKey;
  return `You may read this here. Saving it takes write access to ${title}, which your roles do not give.`;
}

// Whether the window is the one shown, and how many times it has been shown
// again since it opened. The shell keeps a window it has opened, with what is
// typed in it, while the user works in others; a window loads again what
// others may have changed when it comes back (useProjectVersion and useList
// do so of themselves), and acts on nothing while it is out of sight.
export interface WindowShown {
  shown: boolean;
  returns: number;
}

export const WindowShownContext = createContext<WindowShown>({ shown: true, returns: 0 });

export function useWindowShown(): WindowShown {
  return useContext(WindowShownContext);
}

// Runs `reload` each time the window comes back into sight.
export function useOnReturn(reload: () => void): void {
  const { returns } = useWindowShown();
  const latest = useRef(reload);
  latest.current = reload;
  useEffect(() => {
    if (returns > 0) latest.current();
  }, [returns]);
}

// A window puts its own part of the details pane here, while it is shown.
export function WindowDetails(props: { children: ReactNode }) {
  const { detailsTarget } = useShell();
  const { shown } = useWindowShown();
  return detailsTarget && shown ? createPortal(props.children, detailsTarget) : null;
}

// A window that can undo and redo hands the Edit menu its commands while it is shown.
export function useEditCommands(commands: EditCommands | null): void {
  const { setEditCommands } = useShell();
  const { shown } = useWindowShown();
  useEffect(() => {
    if (!shown) return;
    setEditCommands(commands);
    return () => setEditCommands(null);
  }, [commands, setEditCommands, shown]);
}
