// A window's tool row: its actions as buttons, those that do not fit waiting
// in "More" (see OverflowBar), so the row never wraps or clips; the window's
// own controls (a choice, a search) before them; and at the end what the
// window works on: the project's code, the version held and Refresh.
import type { ReactNode } from "react";
import { OverflowBar, type BarItem } from "./OverflowBar";
import { ProjectVersion } from "./ProjectBar";

export type { BarItem as ToolbarItem } from "./OverflowBar";

export function Toolbar(props: {
  label: string;
  items: BarItem[];
  className?: string;
  start?: ReactNode;
  // The actions keep to the row's end, after the window's own controls.
  itemsAtEnd?: boolean;
  end?: ReactNode;
  project?: { code: string; version: number | null; onRefresh: () => void };
}) {
  return (
    <div className={props.className ? `aw-bar ${props.className}` : "aw-bar"} role="toolbar" aria-label={props.label}>
      {props.start}
      {props.items.length > 0 ? <OverflowBar items={props.items} className={props.itemsAtEnd ? "ob-end" : undefined} /> : <span className="aw-bar-spacer" />}
      {props.end}
      {props.project && <ProjectVersion {...props.project} />}
    </div>
  );
}
