// The menu bar as data. Entries that open a window disappear with the window
// when the session has no access to it.
import type { WindowKey } from "../generated/bindings";
import type { CommandPlace, WindowWords } from "../lib/commandLine";
import { SEPARATOR, type MenuItem } from "../lib/ui/PopupMenu";

export { SEPARATOR, type MenuItem };

export interface Menu {
  label: string;
  items: MenuItem[];
}

// Menu entries that open a window, possibly at a given place in it. An entry
// whose place only an administrator may use (the session says whether the
// user is one) shows to administrators alone.
export interface WindowEntry {
  menu: "Project" | "Enterprise" | "Tools" | "Help";
  label: string;
  window: WindowKey;
  intent?: string;
  administrators?: boolean;
  // What else the command line finds the entry by.
  words?: readonly string[];
}

export const WINDOW_ENTRIES: WindowEntry[] = [
  { menu: "Project", label: "Commercial registers", window: "registers" },
  { menu: "Project", label: "Risk & opportunity register", window: "registers", intent: "risk" },
  { menu: "Project", label: "Claims & EOT register", window: "registers", intent: "claims" },
  { menu: "Enterprise", label: "Notice templates (contract forms)", window: "notices", intent: "templates" },
  { menu: "Tools", label: "Ask AI", window: "ask_ai" },
  { menu: "Tools", label: "Admin preferences", window: "projects", intent: "defaults", administrators: true },
  { menu: "Help", label: "User guide & workflow", window: "user_guide" },
  {
    menu: "Project",
    label: "Contract terms",
    window: "ipc_calendar",
    intent: "terms",
    words: ["contract and cut-off calendar", "retention", "advance payment", "VAT", "cut-off day", "payment terms", "payment days", "defects period"],
  },
];

// The words people look for a window by when its title says it otherwise.
// None of them repeats a word of another window's title, so a title still
// comes first.
export const WINDOW_WORDS: WindowWords = {
  payment_applications: ["certificate", "interim payment", "valuation", "application for payment"],
  payment_log: ["payments received", "certificate status", "paid"],
  ipc_calendar: ["certificate dates", "due dates", "cut-off"],
  boq: ["bill of quantities", "items"],
  takeover: ["import", "past certificates", "takeover"],
  project_from_documents: ["import contract", "new project"],
  projects: ["new project", "open project"],
  variations: ["variation order", "change order"],
  registers: ["risk", "claim", "extension of time", "early warning"],
  notices: ["letter", "notice", "time-bar"],
  subcontractors: ["subcontract", "subcontractor certificate"],
  measurement: ["inspection request", "measured quantities"],
  attendance: ["manpower", "labour"],
  ps_sums: ["provisional sum", "dayworks"],
  users: ["password", "roles", "accounts"],
  reports: ["print", "pdf"],
};

// Places the command line reaches that no menu names: a window's main
// action, and the shell's own actions (`action`, carried out by the shell).
export const SEARCH_PLACES: readonly CommandPlace[] = [
  { label: "Record payment", window: "payment_log", intent: "record", words: ["payment received", "certificate paid"] },
  { label: "Import BoQ", window: "boq", intent: "import", words: ["import bill of quantities", "import a workbook"] },
  { label: "Lock", action: "lock", words: ["lock screen"] },
  { label: "Sign out", action: "signOut", words: ["log out"] },
  { label: "Change password", action: "changePassword", words: ["password"] },
  { label: "Back up workspace now", action: "backUp", words: ["backup"] },
  { label: "Open .cvz file", action: "openProjectFile", words: ["import project file", "open project file"] },
];

export interface MenuActions {
  openWorkspace(): void;
  closeWorkspace(): void;
  openProjectFile(): void;
  exportProjectFile(): void;
  backUpWorkspace(): void;
  workspaceBackups(): void;
  changePassword(): void;
  lock(): void;
  signOut(): void;
  undo?: () => void;
  redo?: () => void;
  commandLine(): void;
  refresh(): void;
  toggleNavigator(): void;
  toggleDetails(): void;
  navigatorShown: boolean;
  detailsShown: boolean;
  closeProjects(): void;
  projectBackupPack(): void;
  hasOpenProjects: boolean;
  exportDiagnostics(): void;
  checkExcelExport(): void;
  checkForUpdates(): void;
  about(): void;
  // The user's own assistant settings, whichever windows the user may open.
  aiSettings(): void;
  // Administrators only; disabled while the demo projects are being added.
  addDemoProjects?: () => void;
  demoBusy: boolean;
  canOpen(windowKey: string): boolean;
  isAdmin: boolean;
  openWindow(windowKey: string, intent?: string): void;
}

// The entries the session may use, as the menus offer them.
export function reachableEntries(canOpen: (windowKey: string) => boolean, isAdmin: boolean): WindowEntry[] {
  return WINDOW_ENTRIES.filter((e) => canOpen(e.window) && (!e.administrators || isAdmin));
}

// What the command line offers beside the windows: the menus' entries, then
// the places no menu names (the command line leaves out a place whose window
// the session may not open).
export function commandPlaces(canOpen: (windowKey: string) => boolean, isAdmin: boolean): CommandPlace[] {
  return [...reachableEntries(canOpen, isAdmin), ...SEARCH_PLACES];
}

export function buildMenus(a: MenuActions): Menu[] {
  const windows = (menu: WindowEntry["menu"]): MenuItem[] =>
    reachableEntries(a.canOpen, a.isAdmin)
      .filter((e) => e.menu === menu)
      .map((e) => ({
        label: e.label,
        action: () => a.openWindow(e.window, e.intent),
      }));
  const menus: Menu[] = [
    {
      label: "File",
      items: [
        { label: "Open workspace…", action: a.openWorkspace },
        { label: "Close workspace", action: a.closeWorkspace },
        SEPARATOR,
        { label: "Open .cvz file…", action: a.openProjectFile },
        { label: "Export .cvz…", action: a.exportProjectFile },
        SEPARATOR,
        { label: "Back up workspace now", action: a.backUpWorkspace },
        { label: "Workspace backups…", action: a.workspaceBackups },
        SEPARATOR,
        { label: "Change password…", action: a.changePassword },
        { label: "Lock", action: a.lock },
        { label: "Sign out", action: a.signOut },
      ],
    },
    {
      label: "Edit",
      items: [
        { label: "Undo", shortcut: "Ctrl+Z", action: a.undo, disabled: !a.undo },
        { label: "Redo", shortcut: "Ctrl+Y", action: a.redo, disabled: !a.redo },
      ],
    },
    {
      label: "View",
      items: [
        { label: "Command line…", shortcut: "Ctrl+K", action: a.commandLine },
        { label: "Refresh", action: a.refresh },
        SEPARATOR,
        { label: "Navigator", checked: a.navigatorShown, action: a.toggleNavigator },
        { label: "Details pane", checked: a.detailsShown, action: a.toggleDetails },
      ],
    },
    {
      label: "Project",
      items: [
        ...windows("Project"),
        ...(windows("Project").length ? [SEPARATOR] : []),
        { label: "Project backup pack…", action: a.projectBackupPack },
        { label: "Close open projects", action: a.closeProjects, disabled: !a.hasOpenProjects },
      ],
    },
    { label: "Enterprise", items: windows("Enterprise") },
    {
      label: "Tools",
      items: [
        ...windows("Tools"),
        { label: "AI assistant settings…", action: a.aiSettings },
        ...(a.addDemoProjects ? [{ label: "Add demo projects", action: a.addDemoProjects, disabled: a.demoBusy }] : []),
      ],
    },
    {
      label: "Help",
      items: [
        ...windows("Help"),
        { label: "Export diagnostics…", action: a.exportDiagnostics },
        { label: "Check Excel export…", action: a.checkExcelExport },
        SEPARATOR,
        { label: "Check for updates…", action: a.checkForUpdates },
        { label: "About Corvane", action: a.about },
      ],
    },
  ];
  return menus.filter((m) => m.items.some((i) => !i.separator));
}
