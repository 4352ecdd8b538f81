// The bills and codes windows work on one project: the only one open. With
// none or several open they say what to do instead.
import type { OpenProject } from "../../shell/ShellContext";

export type SingleProject = { project: OpenProject; message: null } | { project: null; message: string };

// `work` finishes the sentence: "to work on its bills".
export function singleProject(open: readonly OpenProject[], work: string): SingleProject {
  if (open.length === 1) return { project: open[0], message: null };
  if (open.length === 0) return { project: null, message: `Open a project from Projects (EPS) ${work}.` };
  return { project: null, message: `${open.length} projects are open. Close all but one ${work}.` };
}
