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

function listed(codes: readonly string[]): string {
  return codes.length < 2 ? codes.join("") : `${codes.slice(0, -1).join(", ")} and ${codes[codes.length - 1]}`;
}

// The windows that work on exactly one open project and no other: with none
// or several open, the message says which projects to open or close. `what`
// names what the window shows: "commercial registers".
export function onlyProject(open: readonly OpenProject[], what: string): SingleProject {
  if (open.length === 1) return { project: open[0], message: null };
  if (open.length === 0) return { project: null, message: `Open a project from Projects (EPS) to see its ${what}.` };
  const others = open.slice(1).map((p) => p.code);
  return {
    project: null,
    message:
      `This window works on exactly one open project, and ${open.length} are open. ` +
      `Close ${listed(others)} (the × on ${others.length === 1 ? "its" : "each"} chip in the tool bar) to see the ${what} of ${open[0].code}.`,
  };
}

// Opening a project makes it the active one.
export function withActive(open: readonly OpenProject[], project: OpenProject): OpenProject[] {
  return [project, ...open.filter((p) => p.id !== project.id)];
}
