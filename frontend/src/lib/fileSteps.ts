// The file step of the import dialogs: the path is asked once when the dialog
// opens and again on "Choose another file"; the work on the chosen file runs
// with `busy` set and its failure shown as `error`.
import { useEffect, useRef, useState } from "react";
import { useSubmit } from "./useSubmit";
import type { PickFileOptions } from "./fileDialogs";
import { useShell } from "./shellApi";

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
