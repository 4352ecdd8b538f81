// The kinds of file the shell's dialogs offer and the rules of its in-page
// browser. Every window asks for a file through the shell's `pickFile` (open)
// or `saveFile` (save) with the kinds it accepts: GTK's own dialogs answer in
// the desktop window, the in-page file browser under --serve.
import { folderOf } from "./paths";

export interface FileFilter {
  name: string;
  extensions: string[];
}

export const WORKBOOK_FILES: FileFilter = { name: "Workbooks", extensions: ["xlsx", "xlsm", "xlsb", "xls", "ods"] };
export const XLSX_FILES: FileFilter = { name: "Excel workbook", extensions: ["xlsx"] };
export const PDF_FILES: FileFilter = { name: "PDF document", extensions: ["pdf"] };
export const XER_FILES: FileFilter = { name: "Schedule (XER)", extensions: ["xer"] };
export const PROJECT_FILES: FileFilter = { name: "Corvane project", extensions: ["cvz"] };
export const WORKSPACE_FILES: FileFilter = { name: "Workspace", extensions: ["cvzdb"] };
export const ZIP_FILES: FileFilter = { name: "Zip archive", extensions: ["zip"] };
export const DOCX_FILES: FileFilter = { name: "Word document", extensions: ["docx"] };
export const IMAGE_FILES: FileFilter = { name: "Image", extensions: ["png", "jpg", "jpeg", "gif", "svg"] };

export interface PickFileOptions {
  title: string;
  filters: FileFilter[];
  confirm?: string;
}

export interface SaveFileOptions extends PickFileOptions {
  defaultName: string;
}

// Whether a file's name ends in one of the filter's extensions, in any case;
// no filter shows every file.
export function matchesFilter(name: string, filter: FileFilter | null): boolean {
  if (!filter) return true;
  const lower = name.toLowerCase();
  return filter.extensions.some((e) => lower.endsWith("." + e.toLowerCase()));
}

// A name typed without one of the kinds offered gets the kind chosen, so that
// "Valuation 3" is saved as "Valuation 3.xlsx".
export function withExtension(name: string, filters: FileFilter[], chosen: FileFilter | null): string {
  if (!filters.length || filters.some((f) => matchesFilter(name, f))) return name;
  const ext = (chosen ?? filters[0]).extensions[0];
  return ext ? `${name}.${ext}` : name;
}

// A typed name that is itself a path (absolute, or a drive on Windows) is
// taken as it is; otherwise it lives in the folder shown.
export function isAbsolutePath(path: string): boolean {
  return path.startsWith("/") || path.startsWith("\\\\") || /^[A-Za-z]:[\\/]/.test(path);
}

// The folder a chosen file sits in becomes the next dialog's starting point.
export function folderAfter(path: string | null, previous: string): string {
  return path === null ? previous : folderOf(path) || previous;
}
