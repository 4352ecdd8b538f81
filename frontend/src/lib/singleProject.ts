// The windows that work on one project take the active one: the first of the
// open projects, which opening a project from Projects puts in front. With
// none open they say what to do instead.
import type { OpenProject } from "./shellApi";

export type SingleProject = { project: OpenProject; message: null } | { project: null; message: string };

// `work` finishes the sentence: "to work on its bills".
export function singleProject(open: readonly OpenProject[], work: string): SingleProject {
  if (open.length >= 1) return { project: open[0], message: null };
  return { project: null, message: `Open a project from Projects (EPS) ${work}.` };
}

// Opening a project makes it the active one.
export function withActive(open: readonly OpenProject[], project: OpenProject): OpenProject[] {
  return [project, ...open.filter((p) => p.id !== project.id)];
}
