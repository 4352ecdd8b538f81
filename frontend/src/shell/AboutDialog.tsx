import { loadAppInfo } from "../lib/statics";
import { useAsync } from "../lib/useAsync";
import { Dialog } from "../lib/ui/Dialog";

export function AboutDialog(props: { schemaVersion: number; onClose: () => void }) {
  const info = useAsync(loadAppInfo);
  return (
    <Dialog
      title="About Corvane"
      onClose={props.onClose}
      testId="about-dialog"
      footer={
        <button type="button" className="btn btn-primary" onClick={props.onClose}>
          Close
        </button>
      }
    >
      <dl className="kv kv-wide">
        <dt>Version</dt>
        <dd>{info.value?.version ?? "…"}</dd>
        <dt>SQLite</dt>
        <dd>{info.value?.sqliteVersion ?? "…"}</dd>
        <dt>Workspace schema</dt>
        <dd>{props.schemaVersion}</dd>
      </dl>
      {info.error && <p className="muted">{info.error}</p>}
    </Dialog>
  );
}
