// The application once the gate is passed: menu bar, toolbar with the command
// line, the navigator, the active window, the details pane and the status bar.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { ModuleCatalogue, Session, WorkspaceInfo } from "../generated/bindings";
import { folderOf } from "../lib/paths";
import { loadCatalogue } from "../lib/statics";
import { useAsync } from "../lib/useAsync";
import { readUiPrefs, UI_PREFS_KEY, type UiPrefs } from "../lib/uiPrefs";
import { withActive } from "../lib/singleProject";
import { useUserSettings } from "../lib/useUserSettings";
import { AiSettingsDialog } from "../lib/ui/AiSettingsDialog";
import { IssuedQuestionHost } from "../lib/ui/CertifiedChange";
import { Notice } from "../lib/ui/Notice";
import { ExportProjectDialog } from "../windows/files/ExportProjectDialog";
import { ProjectFileDialog } from "../windows/files/ProjectFileDialog";
import { AboutDialog } from "./AboutDialog";
import { BackupsDialog, backUpWorkspace } from "./BackupsDialog";
import { addDemos, DEMO_BUSY } from "./demoProjects";
import { ProjectPackDialog, writeProjectPack } from "./ProjectPackDialog";
import { chooseWindow, rememberedWindow, rememberWindow, reopenWindow, type ActiveWindow } from "./activeWindow";
import { ChangePasswordDialog } from "./ChangePasswordDialog";
import { DetailsPane } from "./DetailsPane";
import { saveDiagnostics } from "./DiagnosticsDialog";
import { ExportCheckProblems, runExportCheck, WORKBOOK_VALID } from "./ExportCheck";
import { MenuBar } from "./MenuBar";
import { buildMenus, commandPlaces, WINDOW_WORDS } from "./menus";
import { Navigator } from "./Navigator";
import { PROJECT_FILES, type PickFileOptions, type SaveFileOptions } from "../lib/fileDialogs";
import { chooseFileToOpen, chooseFileToSave } from "./fileService";
import { PathPrompt } from "./PathPrompt";
import { ShellContext, accessOf, type EditCommands, type OpenProject, type ShellApi, type PathPromptOptions } from "../lib/shellApi";
import { StatusBar } from "./StatusBar";
import { Toolbar } from "./Toolbar";
import { UpdateDialog } from "./UpdateDialog";
import { WindowHost } from "./WindowHost";
import "./shell.css";

export interface ShellProps {
  workspace: WorkspaceInfo;
  session: Session;
  locked: boolean;
  projectFile: string | null;
  onProjectFileDone: () => void;
  onLock: () => void;
  onSignOut: () => void;
  onRefresh: () => void;
  // A restore went through; `note` names the accounts it brought back.
  onRestored: (note: string | null) => void;
  onWorkspaceScreen: () => void;
  onCloseWorkspace: () => void;
}

export function Shell(props: ShellProps) {
  const catalogue = useAsync(loadCatalogue);
  return (
    <div className="shell" data-testid="shell">
      {catalogue.value ? (
        <ShellBody {...props} catalogue={catalogue.value} />
      ) : (
        <div className="shell-loading">{catalogue.error && <Notice tone="error">{catalogue.error}</Notice>}</div>
      )}
    </div>
  );
}

type Dialogs = "about" | "password" | "exportCvz" | "backups" | "pack" | "aiSettings" | "updates" | null;

function ShellBody(props: ShellProps & { catalogue: ModuleCatalogue }) {
  const { session, workspace, catalogue } = props;
  const [active, setActive] = useState<ActiveWindow | null>(() => rememberedWindow(session.userId));
  const [openProjects, setOpenProjectsState] = useState<OpenProject[]>([]);
  const settings = useUserSettings(session.userId);
  const prefs = useMemo(() => readUiPrefs(settings.values?.[UI_PREFS_KEY]), [settings.values]);
  // The projects open when the user last worked come back once the settings are in.
  const restored = useRef(false);
  useEffect(() => {
    if (restored.current || !settings.values) return;
    restored.current = true;
    setOpenProjectsState(prefs.openProjects);
  }, [settings.values, prefs]);
  const [commandSignal, setCommandSignal] = useState(0);
  const [menuSignal, setMenuSignal] = useState(0);
  const [message, setMessage] = useState<string | null>(null);
  const [dialog, setDialog] = useState<Dialogs>(null);
  const [checkProblems, setCheckProblems] = useState<string[] | null>(null);
  const [prompt, setPrompt] = useState<{ options: PathPromptOptions; resolve: (p: string | null) => void } | null>(null);
  const [editCommands, setEditCommandsState] = useState<EditCommands | null>(null);
  const [detailsTarget, setDetailsTarget] = useState<HTMLDivElement | null>(null);
  const messageTimer = useRef<ReturnType<typeof setTimeout>>();

  const visible = useMemo(() => catalogue.modules.filter((m) => accessOf(session, m.key) !== "none"), [catalogue, session]);
  const activeModule = useMemo(() => visible.find((m) => m.key === active?.key) ?? null, [visible, active]);
  useEffect(() => rememberWindow(session.userId, active?.key ?? null), [session.userId, active]);

  const notify = useCallback((text: string) => {
    setMessage(text);
    clearTimeout(messageTimer.current);
    messageTimer.current = setTimeout(() => setMessage(null), 8000);
  }, []);

  const openWindow = useCallback(
    (key: string, intent?: string) => {
      if (!visible.some((m) => m.key === key)) return;
      setActive((previous) => chooseWindow(previous, key, intent));
    },
    [visible],
  );

  const savePrefs = useCallback(
    (change: Partial<UiPrefs>) => {
      settings.save(UI_PREFS_KEY, { ...prefs, ...change }).catch(() => undefined);
    },
    [settings, prefs],
  );
  const setOpenProjects = useCallback(
    (projects: OpenProject[]) => {
      setOpenProjectsState(projects);
      savePrefs({ openProjects: projects });
    },
    [savePrefs],
  );
  const setCollapsed = useCallback((collapsedStages: number[]) => savePrefs({ collapsedStages }), [savePrefs]);
  const toggleNavigator = () => savePrefs({ navigator: !prefs.navigator });
  const toggleDetails = () => savePrefs({ details: !prefs.details });

  // Ctrl+K reaches the command line and F10 the menu bar from anywhere.
  useEffect(() => {
    if (props.locked) return;
    const onKey = (e: KeyboardEvent) => {
      if ((e.ctrlKey || e.metaKey) && !e.altKey && e.key.toLowerCase() === "k") {
        e.preventDefault();
        setCommandSignal((n) => n + 1);
      } else if (e.key === "F10") {
        e.preventDefault();
        setMenuSignal((n) => n + 1);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [props.locked]);

  const promptPath = useCallback((options: PathPromptOptions) => new Promise<string | null>((resolve) => setPrompt({ options, resolve })), []);
  // Until a file was chosen, dialogs start in the workspace's folder.
  const pickFile = useCallback((o: PickFileOptions) => chooseFileToOpen(o, folderOf(workspace.path)), [workspace.path]);
  const saveFile = useCallback((o: SaveFileOptions) => chooseFileToSave(o, folderOf(workspace.path)), [workspace.path]);
  const [pickedProjectFile, setPickedProjectFile] = useState<string | null>(null);
  const openProjectFile = useCallback(async () => {
    const path = await pickFile({ title: "Open project file", filters: [PROJECT_FILES] }).catch(() => null);
    if (path) setPickedProjectFile(path);
  }, [pickFile]);
  const projectBackupPack = (project: OpenProject) => void writeProjectPack(project, saveFile).then((text) => text && notify(text));
  const setEditCommands = useCallback((c: EditCommands | null) => setEditCommandsState(c), []);
  // The demo projects take a few seconds; afterwards the Projects window is
  // mounted afresh so its tree shows them.
  const [demoBusy, setDemoBusy] = useState(false);
  const addDemoProjects = async () => {
    if (demoBusy) return;
    setDemoBusy(true);
    notify(DEMO_BUSY);
    const end = await addDemos();
    setDemoBusy(false);
    notify(end.text);
    if (end.added && visible.some((m) => m.key === "projects")) setActive((previous) => reopenWindow(previous, "projects"));
  };

  const api: ShellApi = useMemo(
    () => ({
      session,
      workspace,
      catalogue,
      access: (key) => accessOf(session, key),
      canWrite: (key) => accessOf(session, key) === "write" && session.edition === "full",
      activeWindow: activeModule,
      openWindow,
      openProjects,
      setOpenProjects,
      promptPath,
      pickFile,
      saveFile,
      notify,
      detailsTarget,
      setEditCommands,
      userSettings: settings.values ?? {},
      saveUserSetting: settings.save,
    }),
    [session, workspace, catalogue, activeModule, openWindow, openProjects, promptPath, pickFile, saveFile, notify, detailsTarget, setEditCommands, settings],
  );

  const places = useMemo(() => commandPlaces((key) => visible.some((m) => m.key === key), session.isAdmin), [visible, session.isAdmin]);
  // The shell's own actions the command line reaches (SEARCH_PLACES).
  const runAction = (action: string) => {
    if (action === "lock") props.onLock();
    else if (action === "signOut") props.onSignOut();
    else if (action === "changePassword") setDialog("password");
    else if (action === "backUp") void backUpWorkspace().then(notify);
    else if (action === "openProjectFile") void openProjectFile();
  };
  const menus = buildMenus({
    openWorkspace: props.onWorkspaceScreen,
    closeWorkspace: props.onCloseWorkspace,
    openProjectFile: () => void openProjectFile(),
    backUpWorkspace: () => void backUpWorkspace().then(notify),
    workspaceBackups: () => setDialog("backups"),
    changePassword: () => setDialog("password"),
    lock: props.onLock,
    signOut: props.onSignOut,
    undo: editCommands?.undo,
    redo: editCommands?.redo,
    commandLine: () => setCommandSignal((n) => n + 1),
    refresh: props.onRefresh,
    toggleNavigator,
    toggleDetails,
    navigatorShown: prefs.navigator,
    detailsShown: prefs.details,
    closeProjects: () => setOpenProjects([]),
    projectBackupPack: () => (openProjects[0] ? projectBackupPack(openProjects[0]) : setDialog("pack")),
    hasOpenProjects: openProjects.length > 0,
    exportDiagnostics: () => void saveDiagnostics(workspace.path).then((text) => text && notify(text)),
    checkExcelExport: () =>
      void runExportCheck().then((o) => {
        if (o.kind === "valid") notify(WORKBOOK_VALID);
        else if (o.kind === "problems") setCheckProblems(o.problems);
        else if (o.kind === "message") notify(o.text);
      }),
    checkForUpdates: () => setDialog("updates"),
    about: () => setDialog("about"),
    aiSettings: () => setDialog("aiSettings"),
    addDemoProjects: session.isAdmin ? () => void addDemoProjects() : undefined,
    demoBusy,
    exportProjectFile: () => setDialog("exportCvz"),
    canOpen: (key) => visible.some((m) => m.key === key),
    isAdmin: session.isAdmin,
    openWindow,
  });

  const projectFile = props.locked ? null : (props.projectFile ?? pickedProjectFile);
  return (
    <ShellContext.Provider value={api}>
      <div className="shell-top">
        <div className="brand" aria-label="Corvane">
          <span className="brand-logo">C</span>
          <span className="brand-name">Corvane</span>
        </div>
        <MenuBar menus={menus} focusSignal={menuSignal} />
      </div>
      <Toolbar
        windows={visible}
        catalogue={catalogue.modules}
        stages={catalogue.stages}
        places={places}
        words={WINDOW_WORDS}
        onOpen={openWindow}
        onAction={runAction}
        commandSignal={commandSignal}
        openProjects={openProjects}
        onCloseProject={(id) => setOpenProjects(openProjects.filter((p) => p.id !== id))}
        onActivateProject={(id) => {
          const p = openProjects.find((o) => o.id === id);
          if (p && openProjects[0]?.id !== id) setOpenProjects(withActive(openProjects, p));
        }}
        onToggleNavigator={toggleNavigator}
        onToggleDetails={toggleDetails}
        onRefresh={props.onRefresh}
        onLock={props.onLock}
      />
      <div
        className={`shell-main${prefs.navigator ? "" : " no-nav"}${prefs.details ? "" : " no-details"}${demoBusy ? " busy" : ""}`}
        aria-busy={demoBusy || undefined}
      >
        {prefs.navigator && (
          <Navigator
            stages={catalogue.stages}
            windows={visible}
            session={session}
            activeKey={activeModule?.key ?? null}
            onOpen={openWindow}
            collapsed={prefs.collapsedStages}
            onCollapsed={setCollapsed}
          />
        )}
        <main className="shell-window">
          <WindowHost
            modules={visible}
            active={active}
            stages={catalogue.stages}
            session={session}
            workspace={workspace}
            onOpen={openWindow}
            onAddDemos={session.isAdmin ? () => void addDemoProjects() : undefined}
            demoBusy={demoBusy}
          />
        </main>
        {prefs.details && (
          <DetailsPane
            module={activeModule}
            stages={catalogue.stages}
            session={session}
            workspace={workspace}
            openProjects={openProjects}
            targetRef={setDetailsTarget}
          />
        )}
      </div>
      <StatusBar workspace={workspace} session={session} message={message} />

      {checkProblems && <ExportCheckProblems problems={checkProblems} onClose={() => setCheckProblems(null)} />}
      {dialog === "about" && <AboutDialog schemaVersion={workspace.schemaVersion} onClose={() => setDialog(null)} />}
      {dialog === "updates" && <UpdateDialog onClose={() => setDialog(null)} />}
      {dialog === "aiSettings" && <AiSettingsDialog onClose={() => setDialog(null)} />}
      {dialog === "backups" && (
        <BackupsDialog
          canRestore={session.isAdmin}
          onClose={() => setDialog(null)}
          onRestored={(note) => {
            setDialog(null);
            props.onRestored(note);
          }}
        />
      )}
      {dialog === "pack" && (
        <ProjectPackDialog
          onClose={() => setDialog(null)}
          onChoose={(p) => {
            setDialog(null);
            projectBackupPack(p);
          }}
        />
      )}
      {dialog === "password" && (
        <ChangePasswordDialog
          onClose={() => setDialog(null)}
          onDone={() => {
            setDialog(null);
            notify("Your password was changed.");
            props.onRefresh();
          }}
        />
      )}
      {dialog === "exportCvz" && <ExportProjectDialog onClose={() => setDialog(null)} />}
      {projectFile && (
        <ProjectFileDialog
          path={projectFile}
          onClose={() => {
            setPickedProjectFile(null);
            if (props.projectFile) props.onProjectFileDone();
          }}
        />
      )}
      {prompt && (
        <PathPrompt
          {...prompt.options}
          onClose={() => {
            prompt.resolve(null);
            setPrompt(null);
          }}
          onSubmit={async (path) => {
            prompt.resolve(path);
            setPrompt(null);
          }}
        />
      )}
      <IssuedQuestionHost />
    </ShellContext.Provider>
  );
}
