// Help → Export diagnostics: a zip of version information and the logs, for
// support. It needs no workspace and no session; the file comes from the
// shell's save dialog.
import { exportDiagnostics } from "../generated/bindings";
import { errorMessage } from "../lib/errors";
import { folderOf } from "../lib/paths";
import { ZIP_FILES } from "../lib/fileDialogs";
import { chooseFileToSave } from "./fileService";

export function diagnosticsFileName(today: Date): string {
  return `corvane-diagnostics-${today.toISOString().slice(0, 10)}.zip`;
}

// Asks where, writes the archive and says how it went in one sentence (null
// when the user cancelled).
export async function saveDiagnostics(nearPath: string): Promise<string | null> {
  try {
    const path = await chooseFileToSave(
      { title: "Export diagnostics", defaultName: diagnosticsFileName(new Date()), filters: [ZIP_FILES], confirm: "Export" },
      folderOf(nearPath),
    );
    if (path === null) return null;
    await exportDiagnostics({ path });
    return `Diagnostics saved to ${path}.`;
  } catch (e) {
    return `The diagnostics could not be saved: ${errorMessage(e)}`;
  }
}
