// The shell's file service: every window asks for a file through `pickFile`
// (open) or `saveFile` (save) with the kinds of file it accepts. The page
// cannot learn a path by itself, so today both ask for it in words, starting
// in the folder last used.
import { folderOf, joinPath } from "../lib/paths";
import type { PathPromptOptions } from "./PathPrompt";

export interface FileFilter {
  name: string;
  extensions: string[];
}

export const WORKBOOK_FILES: FileFilter = { name: "Workbooks", extensions: ["xlsx", "xls", "ods"] };
export const XLSX_FILES: FileFilter = { name: "Excel workbook", extensions: ["xlsx"] };
export const PDF_FILES: FileFilter = { name: "PDF document", extensions: ["pdf"] };
export const XER_FILES: FileFilter = { name: "Schedule (XER)", extensions: ["xer"] };
export const PROJECT_FILES: FileFilter = { name: "Project file", extensions: ["cvz"] };
export const WORKSPACE_FILES: FileFilter = { name: "Workspace", extensions: ["cvzdb"] };

export interface PickFileOptions {
  title: string;
  filters: FileFilter[];
  confirm?: string;
}

export interface SaveFileOptions extends PickFileOptions {
  defaultName: string;
}

function filterText(filters: FileFilter[]): string {
  const exts = filters.flatMap((f) => f.extensions.map((e) => "." + e));
  return exts.length ? ` (${exts.join(", ")})` : "";
}

export function pickPrompt(o: PickFileOptions, folder: string): PathPromptOptions {
  return { title: o.title, label: "File" + filterText(o.filters), initial: joinPath(folder, ""), confirm: o.confirm ?? "Open" };
}

export function savePrompt(o: SaveFileOptions, folder: string): PathPromptOptions {
  return { title: o.title, label: "Save as" + filterText(o.filters), initial: joinPath(folder, o.defaultName), confirm: o.confirm ?? "Save" };
}

// The folder a chosen file sits in becomes the next dialog's starting point.
export function folderAfter(path: string | null, previous: string): string {
  return path === null ? previous : folderOf(path) || previous;
}
