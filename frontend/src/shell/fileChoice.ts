// What a name confirmed in the file browser comes to: a folder to show, a file
// chosen, a file to replace, a missing file, or a wait for the folder the name
// lives in. Apart from the component so that each step can be followed alone.
import { joinPath } from "../lib/paths";
import { isAbsolutePath, withExtension, type FileFilter } from "../lib/fileDialogs";

export interface PathStatus {
  exists: boolean;
  folder: boolean;
}

export type FileChoice =
  { kind: "wait" } | { kind: "folder"; path: string } | { kind: "missing"; path: string } | { kind: "replace"; path: string } | { kind: "chosen"; path: string };

export interface ChoiceRules {
  save: boolean;
  filters: FileFilter[];
  filter: FileFilter | null;
  status: (path: string) => Promise<PathStatus>;
}

// `folder` is the folder listed, or null while its listing is on its way: a
// whole path needs no folder, a bare name waits for it rather than being lost.
export async function chooseTyped(typed: string, folder: string | null, rules: ChoiceRules): Promise<FileChoice> {
  const text = typed.trim();
  const whole = isAbsolutePath(text);
  if (!whole && folder === null) return { kind: "wait" };
  let path = whole ? text : joinPath(folder ?? "", text);
  let status = await rules.status(path);
  if (status.folder) return { kind: "folder", path };
  if (!rules.save) return status.exists ? { kind: "chosen", path } : { kind: "missing", path };
  const named = withExtension(path, rules.filters, rules.filter);
  if (named !== path) {
    path = named;
    status = await rules.status(path);
  }
  return status.exists ? { kind: "replace", path } : { kind: "chosen", path };
}
