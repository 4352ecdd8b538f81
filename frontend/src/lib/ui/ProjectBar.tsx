// The parts every project window's toolbar and notice strip end with: the
// project's code and the version the window holds, a Refresh button, and the
// conflict and error notices under the bar.
import { Icon } from "./icons";
import { Notice } from "./Notice";

export function ProjectBarEnd(props: { code: string; version: number | null; onRefresh: () => void }) {
  return (
    <>
      <span className="aw-bar-spacer" />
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

// The conflict notice stays off while a dialog shows its own.
export function WindowNotices(props: { notice: string | null; error: string | null; dialogOpen: boolean }) {
  return (
    <div className="aw-notices">
      {!props.dialogOpen && (
        <Notice tone="warn" testId="conflict-notice">
          {props.notice}
        </Notice>
      )}
      <Notice tone="error" testId="window-error">
        {props.error}
      </Notice>
    </div>
  );
}
