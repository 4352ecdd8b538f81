// Where `pickFile` and `saveFile` are answered, for the shell and for the
// gate's screens alike: GTK's dialogs in the desktop window, the in-page file
// browser (mounted once by FileBrowserHost) under --serve. The folder of the
// last file chosen is where the next browser starts, across reloads.
import { isDesktop, shellService } from "../transport";
import { folderAfter, type PickFileOptions, type SaveFileOptions } from "../lib/fileDialogs";

export type FileRequest =
  | { kind: "open"; options: PickFileOptions; start: string; resolve: (path: string | null) => void }
  | { kind: "save"; options: SaveFileOptions; start: string; resolve: (path: string | null) => void };

const LAST_FOLDER_KEY = "corvane.lastFolder";
let host: ((request: FileRequest) => void) | null = null;

export function setFileBrowserHost(fn: ((request: FileRequest) => void) | null): void {
  host = fn;
}

function lastFolder(): string {
  try {
    return localStorage.getItem(LAST_FOLDER_KEY) ?? "";
  } catch {
    return "";
  }
}

function remember(path: string | null, start: string): void {
  const folder = folderAfter(path, start);
  try {
    if (folder) localStorage.setItem(LAST_FOLDER_KEY, folder);
  } catch {
    // A browser that keeps nothing starts in the suggested folder next time.
  }
}

// `near`: the folder to start in when no file was chosen yet (the workspace's).
async function ask(kind: "open" | "save", options: PickFileOptions | SaveFileOptions, near: string): Promise<string | null> {
  if (isDesktop()) return shellService<string | null>(kind === "open" ? "open_file" : "save_file", options);
  const start = lastFolder() || near;
  const hostNow = host;
  if (!hostNow) throw new Error("The file browser is not ready.");
  const path = await new Promise<string | null>((resolve) =>
    hostNow(kind === "open" ? { kind, options, start, resolve } : { kind, options: options as SaveFileOptions, start, resolve }),
  );
  remember(path, start);
  return path;
}

export function chooseFileToOpen(options: PickFileOptions, near = ""): Promise<string | null> {
  return ask("open", options, near);
}

export function chooseFileToSave(options: SaveFileOptions, near = ""): Promise<string | null> {
  return ask("save", options, near);
}
