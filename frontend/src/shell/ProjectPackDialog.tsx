// Project → Project backup pack: the open project's pack, or, with none
// open, the project chosen here. The pack is written by a background job;
// its progress and Cancel are on the job board, and the end is one sentence
// in the status bar.
import { useState } from "react";
import { getEpsTree, startProjectBackup } from "../generated/bindings";
import { errorMessage } from "../lib/errors";
import { ZIP_FILES, type SaveFileOptions } from "../lib/fileDialogs";
import { jobBoard } from "../lib/jobs";
import type { OpenProject } from "../lib/shellApi";
import { useAsync } from "../lib/useAsync";
import { FormDialog } from "../lib/ui/FormDialog";
import { Labelled } from "../lib/ui/Field";

// Asks where, runs the job and says how it ended (null when the user cancelled the dialog).
export async function writeProjectPack(project: OpenProject, saveFile: (o: SaveFileOptions) => Promise<string | null>): Promise<string | null> {
  try {
    const path = await saveFile({ title: "Project backup pack", defaultName: `${project.code}.zip`, filters: [ZIP_FILES], confirm: "Save" });
    if (path === null) return null;
    const end = await jobBoard.waitFor(await startProjectBackup({ projectId: project.id, path }));
    if (end.status === "cancelled") return "The project backup pack was cancelled.";
    if (end.status === "failed") return `The project backup pack could not be written: ${end.error ?? ""}`;
    return `Project backup pack saved to ${path}.`;
  } catch (e) {
    return `The project backup pack could not be written: ${errorMessage(e)}`;
  }
}

export function ProjectPackDialog(props: { onChoose: (p: OpenProject) => void; onClose: () => void }) {
  const tree = useAsync(getEpsTree);
  const projects = tree.value?.projects ?? [];
  const [chosen, setChosen] = useState<number | null>(null);
  const project = projects.find((p) => p.id === chosen) ?? projects[0];
  return (
    <FormDialog
      title="Project backup pack"
      testId="pack-dialog"
      action="Choose file…"
      busy={false}
      disabled={!project}
      error={tree.error}
      onClose={props.onClose}
      onSubmit={() => project && props.onChoose({ id: project.id, code: project.code, name: project.name })}
    >
      <Labelled label="Project">
        <select className="input" value={project?.id ?? ""} onChange={(e) => setChosen(Number(e.target.value))} disabled={projects.length === 0}>
          {projects.map((p) => (
            <option key={p.id} value={p.id}>
              {p.code} — {p.name}
            </option>
          ))}
        </select>
      </Labelled>
    </FormDialog>
  );
}
