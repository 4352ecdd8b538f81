// Opening or creating the workspace file that everything else lives in.
import { useState, type FormEvent } from "react";
import { createWorkspace, openWorkspace, type WorkspaceInfo, type WorkspaceStatus } from "../generated/bindings";
import { fileName, folderOf } from "../lib/paths";
import { Field } from "../lib/ui/Field";
import { Icon } from "../lib/ui/icons";
import { Notice } from "../lib/ui/Notice";
import { useSubmit } from "../lib/useSubmit";
import { WORKSPACE_FILES } from "../lib/fileDialogs";
import { chooseFileToOpen, chooseFileToSave } from "../shell/fileService";
import { GateFrame } from "./GateFrame";

type Tab = "open" | "create";

export function WorkspaceScreen(props: { status: WorkspaceStatus; onOpened: (info: WorkspaceInfo) => void; onContinue: () => void; onDiagnostics: () => void }) {
  const { status } = props;
  const [tab, setTab] = useState<Tab>(status.recent.length || status.open ? "open" : "create");
  const [openPath, setOpenPath] = useState(status.recent[0] ?? status.defaultPath);
  const [createPath, setCreatePath] = useState(status.defaultPath);
  const [name, setName] = useState("My company");
  const [country, setCountry] = useState("");
  const [currency, setCurrency] = useState("SAR");
  const s = useSubmit({ leaves: true });

  const run = (work: () => Promise<WorkspaceInfo>) => s.run(async () => props.onOpened(await work()));
  const open = (path: string) => run(() => openWorkspace({ path }));
  const submitOpen = (e: FormEvent) => {
    e.preventDefault();
    void open(openPath);
  };
  // The file dialogs start beside the file the field names.
  const browseOpen = async () => {
    const path = await chooseFileToOpen({ title: "Open workspace", filters: [WORKSPACE_FILES] }, folderOf(openPath)).catch(() => null);
    if (path === null) return;
    setOpenPath(path);
    void open(path);
  };
  const browseCreate = async () => {
    const path = await chooseFileToSave(
      { title: "New workspace file", defaultName: fileName(createPath) || "Workspace.cvzdb", filters: [WORKSPACE_FILES], confirm: "Choose" },
      folderOf(createPath),
    ).catch(() => null);
    if (path !== null) setCreatePath(path);
  };
  const submitCreate = (e: FormEvent) => {
    e.preventDefault();
    void run(() => createWorkspace({ path: createPath, name, country, currency }));
  };

  return (
    <GateFrame
      testId="workspace-screen"
      wide
      footer={
        <button type="button" className="link" onClick={props.onDiagnostics}>
          Export diagnostics…
        </button>
      }
    >
      <h1 className="gate-title">Workspace</h1>
      <p className="gate-sub">A workspace file holds your projects, users and settings.</p>
      <Notice tone="error" testId="startup-error">
        {status.error}
      </Notice>
      {status.open && (
        <div className="ws-current">
          <Icon name="db" />
          <div className="grow">
            <div className="ws-current-name">{status.open.name}</div>
            <div className="muted mono">{status.open.path}</div>
          </div>
          <button type="button" className="btn btn-primary" onClick={props.onContinue}>
            Continue
          </button>
        </div>
      )}
      <div className="tabs" role="tablist">
        <button type="button" role="tab" aria-selected={tab === "open"} className="tab" onClick={() => setTab("open")}>
          Open
        </button>
        <button type="button" role="tab" aria-selected={tab === "create"} className="tab" onClick={() => setTab("create")}>
          Create new
        </button>
      </div>
      <Notice tone="error" testId="workspace-error">
        {s.error}
      </Notice>
      {tab === "open" ? (
        <div role="tabpanel">
          {status.recent.length > 0 && (
            <div className="recent">
              <div className="section-label">Recent workspaces</div>
              <ul className="recent-list">
                {status.recent.map((path) => (
                  <li key={path}>
                    <button type="button" className="recent-item" disabled={s.busy} onClick={() => void open(path)}>
                      <Icon name="db" />
                      <span className="recent-name">{fileName(path)}</span>
                      {/* Cut from the left so the distinctive end of the folder stays visible. */}
                      <span className="recent-folder mono" title={path}>
                        {`\u200e${folderOf(path)}\u200e`}
                      </span>
                    </button>
                  </li>
                ))}
              </ul>
            </div>
          )}
          <form onSubmit={submitOpen} className="row">
            <div className="grow">
              <Field label="Workspace file" value={openPath} onChange={setOpenPath} mono />
            </div>
            <div className="field">
              <button type="button" className="btn" disabled={s.busy} onClick={() => void browseOpen()}>
                Browse…
              </button>
            </div>
            <div className="field">
              <button className="btn btn-primary" disabled={s.busy}>
                Open
              </button>
            </div>
          </form>
        </div>
      ) : (
        <form role="tabpanel" onSubmit={submitCreate}>
          <div className="row">
            <div className="grow">
              <Field label="Workspace file" value={createPath} onChange={setCreatePath} mono />
            </div>
            <div className="field">
              <button type="button" className="btn" disabled={s.busy} onClick={() => void browseCreate()}>
                Browse…
              </button>
            </div>
          </div>
          <Field label="Name" value={name} onChange={setName} />
          <div className="row">
            <div className="grow">
              <Field label="Country" value={country} onChange={setCountry} />
            </div>
            <div style={{ width: 110 }}>
              <Field label="Currency" value={currency} onChange={setCurrency} maxLength={8} />
            </div>
          </div>
          <button className="btn btn-primary btn-wide" disabled={s.busy}>
            Create workspace
          </button>
        </form>
      )}
    </GateFrame>
  );
}
