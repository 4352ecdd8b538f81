// The file steps of the windows. Importing: the path is asked once when the
// dialog opens and again on "Choose another file"; the work on the chosen
// file runs with `busy` set and its failure shown as `error`. Exporting: the
// user picks where in the save dialog, the back end writes the file and the
// status bar says so.
import { useEffect, useRef, useState } from "react";
import { XLSX_FILES, type PickFileOptions, type SaveFileOptions } from "./fileDialogs";
import { fileName } from "./paths";
import { useShell, type ShellApi } from "./shellApi";
import { useSubmit, type Submit } from "./useSubmit";

export function useFileStep(options: {
  prompt: PickFileOptions;
  read: (path: string) => Promise<void>;
  // Whether cancelling the prompt closes the dialog: only while it has nothing to show.
  cancelCloses: () => boolean;
  onClose: () => void;
}) {
  const shell = useShell();
  const [path, setPath] = useState<string | null>(null);
  const s = useSubmit();
  const asked = useRef(false);

  const choose = async () => {
    s.setError(null);
    const p = await shell.pickFile(options.prompt);
    if (p === null) {
      if (options.cancelCloses()) options.onClose();
      return;
    }
    setPath(p);
    await s.run(() => options.read(p));
  };

  useEffect(() => {
    // StrictMode mounts twice; the path is asked once.
    if (asked.current) return;
    asked.current = true;
    void choose();
  }, []);

  return { path, error: s.error, busy: s.busy, choose, run: s.run };
}

// `acting` runs the writing: busy while it runs, its failure shown as the form's error.
export async function saveFileStep(
  shell: ShellApi,
  acting: Submit,
  ask: SaveFileOptions,
  write: (path: string) => Promise<unknown>,
  said: (path: string) => string,
): Promise<void> {
  const path = await shell.saveFile(ask);
  if (path === null) return;
  await acting.run(async () => {
    await write(path);
    shell.notify(said(path));
  });
}

// An Excel export: an earlier failure goes as the save dialog opens.
export async function exportWorkbook(shell: ShellApi, acting: Submit, defaultName: string, write: (path: string) => Promise<unknown>): Promise<void> {
  acting.setError(null);
  await saveFileStep(
    shell,
    acting,
    { title: "Export to Excel", defaultName, filters: [XLSX_FILES], confirm: "Export" },
    write,
    (path) => `Exported ${fileName(path)}.`,
  );
}
