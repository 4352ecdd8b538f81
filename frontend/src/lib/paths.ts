// Paths are shown, never interpreted: both separators are accepted because a
// workspace may live on Windows or Linux.
export function fileName(path: string): string {
  const trimmed = path.replace(/[\\/]+$/, "");
  const i = Math.max(trimmed.lastIndexOf("/"), trimmed.lastIndexOf("\\"));
  return i < 0 ? trimmed : trimmed.slice(i + 1);
}

export function folderOf(path: string): string {
  const trimmed = path.replace(/[\\/]+$/, "");
  const i = Math.max(trimmed.lastIndexOf("/"), trimmed.lastIndexOf("\\"));
  return i <= 0 ? trimmed.slice(0, i + 1) : trimmed.slice(0, i);
}

export function joinPath(folder: string, name: string): string {
  if (!folder) return name;
  const sep = folder.includes("\\") && !folder.includes("/") ? "\\" : "/";
  return folder.endsWith("/") || folder.endsWith("\\") ? folder + name : folder + sep + name;
}

// A handed-over file is a workspace when it ends in .cvzdb in any case;
// everything else is treated as a project file.
export function isWorkspaceFile(path: string): boolean {
  return path.toLowerCase().endsWith(".cvzdb");
}
