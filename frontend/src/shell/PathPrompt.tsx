// Asks for a file path in words. The loopback page has no native file dialog,
// so exports and the diagnostics archive name their file here.
import { useState, type FormEvent } from "react";
import { errorMessage } from "../lib/errors";
import { Dialog } from "../lib/ui/Dialog";
import { Field } from "../lib/ui/Field";
import { Notice } from "../lib/ui/Notice";

export interface PathPromptOptions {
  title: string;
  label: string;
  initial: string;
  confirm: string;
}

export function PathPrompt(props: PathPromptOptions & { onSubmit: (path: string) => Promise<void>; onClose: () => void }) {
  const [path, setPath] = useState(props.initial);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    setBusy(true);
    setError(null);
    try {
      await props.onSubmit(path);
    } catch (err) {
      setError(errorMessage(err));
      setBusy(false);
    }
  };
  return (
    <Dialog title={props.title} onClose={props.onClose} testId="path-prompt" width={600}>
      <form onSubmit={submit}>
        <Notice tone="error">{error}</Notice>
        <Field label={props.label} value={path} onChange={setPath} mono />
        <div className="dialog-foot dialog-foot-inline">
          <button type="button" className="btn" onClick={props.onClose}>
            Cancel
          </button>
          <button className="btn btn-primary" disabled={busy || !path.trim()}>
            {props.confirm}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
