// Export project file (.cvz): one project of the EPS written as a project
// file at a path chosen in the save dialog. Whether the user may write the
// chosen project's file is asked as soon as it is chosen, so a refusal is
// said before a file is picked, and "Save as…" waits greyed with it.
import { useEffect, useState } from "react";
import { checkCvzExport, exportCvz, getEpsTree, type ProjectSummary } from "../../generated/bindings";
import { errorMessage } from "../../lib/errors";
import { PROJECT_FILES } from "../../lib/fileDialogs";
import { useShell } from "../../lib/shellApi";
import { Dialog } from "../../lib/ui/Dialog";
import { Labelled } from "../../lib/ui/Field";
import { Notice } from "../../lib/ui/Notice";

export function ExportProjectDialog(props: { onClose: () => void }) {
  const shell = useShell();
  const [projects, setProjects] = useState<ProjectSummary[]>([]);
  const [chosen, setChosen] = useState<number | null>(shell.openProjects[0]?.id ?? null);
  const [message, setMessage] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  // Why the chosen project's file cannot be written, once asked; null while asking or when it can.
  const [refusal, setRefusal] = useState<{ id: number; text: string | null } | null>(null);
  useEffect(() => {
    getEpsTree().then(
      (t) => setProjects(t.projects),
      (e) => setError(errorMessage(e)),
    );
  }, []);
  useEffect(() => {
    if (chosen === null) return;
    let live = true;
    checkCvzExport({ projectId: chosen }).then(
      () => live && setRefusal({ id: chosen, text: null }),
      (e) => live && setRefusal({ id: chosen, text: errorMessage(e) }),
    );
    return () => {
      live = false;
    };
  }, [chosen]);
  const asked = refusal !== null && refusal.id === chosen;
  const refused = asked ? refusal.text : null;

  const save = async () => {
    if (chosen === null || busy || !asked || refused) return;
    // Named after the project, as its backup pack is.
    const code = projects.find((p) => p.id === chosen)?.code.trim();
    const path = await shell.saveFile({ title: "Export project file", filters: [PROJECT_FILES], defaultName: `${code || "Project"}.cvz` }).catch(() => null);
    if (!path) return;
    setBusy(true);
    setMessage(null);
    setError(null);
    try {
      await exportCvz({ projectId: chosen, path });
      setMessage("The project file was saved.");
    } catch (e) {
      setError(errorMessage(e));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog
      title="Export project file (.cvz)"
      onClose={props.onClose}
      testId="export-cvz-dialog"
      footer={
        <>
          <button
            type="button"
            className="btn btn-primary"
            disabled={chosen === null || busy || !asked || refused !== null}
            title={refused ?? undefined}
            onClick={() => void save()}
          >
            Save as…
          </button>
          <button type="button" className="btn" onClick={props.onClose}>
            Close
          </button>
        </>
      }
    >
      <Labelled label="Project">
        <select value={chosen ?? ""} onChange={(e) => setChosen(e.target.value === "" ? null : Number(e.target.value))}>
          <option value="">Choose a project…</option>
          {projects.map((p) => (
            <option key={p.id} value={p.id}>
              {`${p.code} — ${p.name}`}
            </option>
          ))}
        </select>
      </Labelled>
      <p className="muted">
        The .cvz file holds the whole project and can be opened in another Corvane workspace, as a new project or merged into the same project.
      </p>
      <Notice tone="warn" testId="cvz-refusal">
        {refused}
      </Notice>
      <Notice tone="error">{error}</Notice>
      <Notice tone="info" testId="cvz-message">
        {message}
      </Notice>
    </Dialog>
  );
}
