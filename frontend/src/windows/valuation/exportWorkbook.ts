// Both valuation workbooks are written the same way: the user picks the file
// in the save dialog, the back end writes it, the status bar names it.
import { fileName } from "../../lib/paths";
import type { Submit } from "../../lib/useSubmit";
import { XLSX_FILES } from "../../lib/fileDialogs";
import type { ShellApi } from "../../lib/shellApi";

export async function exportWorkbook(shell: ShellApi, acting: Submit, defaultName: string, write: (path: string) => Promise<unknown>): Promise<void> {
  acting.setError(null);
  const path = await shell.saveFile({ title: "Export to Excel", defaultName, filters: [XLSX_FILES], confirm: "Export" });
  if (path === null) return;
  await acting.run(async () => {
    await write(path);
    shell.notify(`Exported ${fileName(path)}.`);
  });
}
