// The project-file dialog, reached from File → "Open .cvz file…" or by a
// project file handed over by the operating system. Until the project-file
// commands are wired in it names the file and says so.
import { Dialog } from "../lib/ui/Dialog";

export function ProjectFileDialog(props: { path: string | null; onClose: () => void }) {
  return (
    <Dialog
      title="Open project file (.cvz)"
      onClose={props.onClose}
      testId="project-file-dialog"
      footer={
        <button type="button" className="btn btn-primary" onClick={props.onClose}>
          Close
        </button>
      }
    >
      {props.path && <p className="mono">{props.path}</p>}
      <p className="muted">Opening project files is being built and will arrive in a later update.</p>
    </Dialog>
  );
}
