// The end of every project window's toolbar: the project's code and the
// version the window holds, and a Refresh button.
import { Icon } from "./icons";

export function ProjectVersion(props: { code: string; version: number | null; onRefresh: () => void }) {
  return (
    <>
      <span className="muted">
        <span className="mono">{props.code}</span>
        {props.version !== null && ` · version ${props.version}`}
      </span>
      <button type="button" className="btn btn-quiet" onClick={props.onRefresh} title="Refresh">
        <Icon name="refresh" size={14} /> Refresh
      </button>
    </>
  );
}

// The same after a spacer, for a tool row that lays out its actions itself.
export function ProjectBarEnd(props: { code: string; version: number | null; onRefresh: () => void }) {
  return (
    <>
      <span className="aw-bar-spacer" />
      <ProjectVersion {...props} />
    </>
  );
}
