// The strip of notices under a window's tool row: the conflict notice after a
// stale change (left to an open dialog, which shows its own), the window's
// error, and word of what went through. A strip with nothing to say takes no
// room.
import type { ReactNode } from "react";
import { Notice } from "./Notice";

export function Notices(props: {
  conflict?: string | null;
  dialogOpen?: boolean;
  error?: string | null;
  info?: string | null;
  // The test ids of the error and the info line; none unless named.
  errorId?: string;
  infoId?: string;
  className?: string;
  // Notices of the window's own, after these.
  children?: ReactNode;
}) {
  return (
    <div className={props.className ? `aw-notices ${props.className}` : "aw-notices"}>
      {!props.dialogOpen && (
        <Notice tone="warn" testId="conflict-notice">
          {props.conflict}
        </Notice>
      )}
      <Notice tone="error" testId={props.errorId}>
        {props.error}
      </Notice>
      <Notice tone="info" testId={props.infoId}>
        {props.info}
      </Notice>
      {props.children}
    </div>
  );
}

// A project window's notices: the conflict notice and the window's error.
export function WindowNotices(props: { notice: string | null; error: string | null; dialogOpen: boolean }) {
  return <Notices conflict={props.notice} dialogOpen={props.dialogOpen} error={props.error} errorId="window-error" />;
}
