// The frame every window is drawn in, with the kit's stylesheet. A window
// that works on a project takes the active one (see singleProject) and, with
// none open, says what to do instead; a window with tabs shows them at its top
// and opens on the tab a menu entry asked for.
import { useState, type ReactNode } from "react";
import { useShell, type OpenProject } from "../shellApi";
import { singleProject } from "../singleProject";
import "./kit.css";

type FrameProps = { testId: string; className?: string } & (
  | { work?: undefined; children: ReactNode }
  // `work` finishes the sentence: "to work on its sums".
  | { work: string; children: (project: OpenProject) => ReactNode }
);

export function WindowFrame(props: FrameProps) {
  return (
    <div className={props.className ? `aw ${props.className}` : "aw"} data-testid={props.testId}>
      {props.work === undefined ? props.children : <OneProject work={props.work}>{props.children}</OneProject>}
    </div>
  );
}

// A part of a window (a tab) that works on the active project.
export function OneProject(props: { work: string; children: (project: OpenProject) => ReactNode }) {
  const shell = useShell();
  const one = singleProject(shell.openProjects, props.work);
  if (!one.project) return <NoProject>{one.message}</NoProject>;
  // With more than one project open, say which one this window works on.
  const others = shell.openProjects.length - 1;
  return (
    <>
      {others > 0 && (
        <p className="aw-which-project" data-testid="which-project">
          Working on <strong className="mono">{one.project.code}</strong> {one.project.name}, the first of the open projects; click another project at the top to
          work on it.
        </p>
      )}
      {props.children(one.project)}
    </>
  );
}

// What a window shows instead of its work while it has no project to work on.
export function NoProject(props: { children: ReactNode }) {
  return (
    <p className="aw-empty" data-testid="no-project">
      {props.children}
    </p>
  );
}

export interface WindowTab<K extends string> {
  key: K;
  title: ReactNode;
}

// The tab a window shows: the one a menu entry asked for, else the first.
export function useWindowTab<K extends string>(tabs: readonly WindowTab<K>[], intent: string | undefined) {
  return useState<K>(tabs.find((t) => t.key === intent)?.key ?? tabs[0].key);
}

export function WindowTabs<K extends string>(props: { tabs: readonly WindowTab<K>[]; tab: K; onTab: (tab: K) => void }) {
  return (
    <div className="tabs aw-tabs" role="tablist">
      {props.tabs.map((t) => (
        <button key={t.key} type="button" role="tab" className="tab" aria-selected={props.tab === t.key} onClick={() => props.onTab(t.key)}>
          {t.title}
        </button>
      ))}
    </div>
  );
}
