// Help → Export diagnostics: a zip of version information and the logs, for
// support. It needs no workspace and no session.
import { exportDiagnostics } from "../generated/bindings";
import { folderOf, joinPath } from "../lib/paths";
import { PathPrompt } from "./PathPrompt";

export function suggestedDiagnosticsPath(nearPath: string, today: Date): string {
  const stamp = today.toISOString().slice(0, 10);
  return joinPath(folderOf(nearPath), `corvane-diagnostics-${stamp}.zip`);
}

export function DiagnosticsDialog(props: { nearPath: string; onSaved: (path: string) => void; onClose: () => void }) {
  return (
    <PathPrompt
      title="Export diagnostics"
      label="Save the diagnostics archive as"
      initial={suggestedDiagnosticsPath(props.nearPath, new Date())}
      confirm="Export"
      onClose={props.onClose}
      onSubmit={async (path) => {
        await exportDiagnostics({ path });
        props.onSaved(path);
      }}
    />
  );
}
