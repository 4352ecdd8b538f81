// The frame of a window that works on the only open project: with none or
// several open it says what to do instead.
import type { ReactNode } from "react";
import { useShell, type OpenProject } from "../../lib/shellApi";
import { singleProject } from "./singleProject";
import "../admin.css";

// `work` finishes the sentence: "to work on its sums".
export function OneProjectWindow(props: { testId: string; work: string; children: (project: OpenProject) => ReactNode }) {
  const shell = useShell();
  const one = singleProject(shell.openProjects, props.work);
  return (
    <div className="aw" data-testid={props.testId}>
      {one.project ? (
        props.children(one.project)
      ) : (
        <p className="aw-empty" data-testid="no-project">
          {one.message}
        </p>
      )}
    </div>
  );
}
