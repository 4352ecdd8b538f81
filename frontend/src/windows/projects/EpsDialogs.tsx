// The small dialogs of the EPS tree: a node's name, where a node moves to,
// and confirming a deletion. Each shows the back end's answer in place.
import { useState, type FormEvent, type ReactNode } from "react";
import type { EpsNode } from "../../generated/bindings";
import { errorMessage } from "../../lib/errors";
import { Dialog } from "../../lib/ui/Dialog";
import { Field } from "../../lib/ui/Field";
import { Notice } from "../../lib/ui/Notice";
import { nodeChoices, subtreeOf } from "./epsTree";

// Runs a change and keeps the dialog open with the message when it fails.
export function useSubmit(onDone: () => void) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const run = async (work: () => Promise<unknown>) => {
    setBusy(true);
    setError(null);
    try {
      await work();
      onDone();
    } catch (e) {
      setError(errorMessage(e));
      setBusy(false);
    }
  };
  return { busy, error, run };
}

function FormDialog(props: {
  title: string;
  action: string;
  busy: boolean;
  error: string | null;
  onSubmit: () => void;
  onClose: () => void;
  testId: string;
  danger?: boolean;
  children: ReactNode;
}) {
  const submit = (e: FormEvent) => {
    e.preventDefault();
    props.onSubmit();
  };
  return (
    <Dialog title={props.title} onClose={props.onClose} testId={props.testId}>
      <form onSubmit={submit}>
        <Notice tone="error" testId="dialog-error">
          {props.error}
        </Notice>
        {props.children}
        <div className="dialog-foot dialog-foot-inline">
          <button type="button" className="btn" onClick={props.onClose}>
            Cancel
          </button>
          <button className={`btn ${props.danger ? "btn-danger" : "btn-primary"}`} disabled={props.busy}>
            {props.action}
          </button>
        </div>
      </form>
    </Dialog>
  );
}

export function NodeNameDialog(props: {
  title: string;
  action: string;
  initial: string;
  note?: string;
  save: (name: string) => Promise<unknown>;
  onDone: () => void;
  onClose: () => void;
}) {
  const [name, setName] = useState(props.initial);
  const s = useSubmit(props.onDone);
  return (
    <FormDialog
      title={props.title}
      action={props.action}
      busy={s.busy}
      error={s.error}
      onSubmit={() => s.run(() => props.save(name))}
      onClose={props.onClose}
      testId="eps-name-dialog"
    >
      {props.note && <p className="muted">{props.note}</p>}
      <Field label="Name" value={name} onChange={setName} maxLength={400} />
    </FormDialog>
  );
}

const TOP = "top";

export function MoveNodeDialog(props: {
  node: EpsNode;
  nodes: EpsNode[];
  save: (parentId: number | null) => Promise<unknown>;
  onDone: () => void;
  onClose: () => void;
}) {
  const inside = subtreeOf(props.nodes, props.node.id);
  const choices = nodeChoices(props.nodes).filter((c) => !inside.has(c.id));
  const [target, setTarget] = useState(props.node.parentId === null ? TOP : String(props.node.parentId));
  const s = useSubmit(props.onDone);
  return (
    <FormDialog
      title={`Move “${props.node.name}”`}
      action="Move"
      busy={s.busy}
      error={s.error}
      onSubmit={() => s.run(() => props.save(target === TOP ? null : Number(target)))}
      onClose={props.onClose}
      testId="eps-move-dialog"
    >
      <label className="field">
        <span>Move under</span>
        <select className="input" value={target} onChange={(e) => setTarget(e.target.value)}>
          <option value={TOP}>Top level</option>
          {choices.map((c) => (
            <option key={c.id} value={c.id}>
              {c.label}
            </option>
          ))}
        </select>
      </label>
      <p className="muted">The node takes its nodes and projects with it.</p>
    </FormDialog>
  );
}

export function ConfirmDialog(props: { title: string; text: string; action: string; run: () => Promise<unknown>; onDone: () => void; onClose: () => void }) {
  const s = useSubmit(props.onDone);
  return (
    <FormDialog
      title={props.title}
      action={props.action}
      danger
      busy={s.busy}
      error={s.error}
      onSubmit={() => s.run(props.run)}
      onClose={props.onClose}
      testId="confirm-dialog"
    >
      <p>{props.text}</p>
    </FormDialog>
  );
}
