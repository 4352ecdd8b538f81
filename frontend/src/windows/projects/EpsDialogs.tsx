// The small dialogs of the EPS tree: a node's name and where a node moves to.
// Each shows the back end's answer in place.
import { useState } from "react";
import type { EpsNode } from "../../generated/bindings";
import { Field, Labelled } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { useSubmit } from "../../lib/useSubmit";
import { nodeChoices, subtreeOf } from "../../lib/epsTree";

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
  const s = useSubmit({ leaves: true });
  return (
    <FormDialog
      title={props.title}
      action={props.action}
      busy={s.busy}
      error={s.error}
      onSubmit={() =>
        void s.run(async () => {
          await props.save(name);
          props.onDone();
        })
      }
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
  const s = useSubmit({ leaves: true });
  return (
    <FormDialog
      title={`Move “${props.node.name}”`}
      action="Move"
      busy={s.busy}
      error={s.error}
      onSubmit={() =>
        void s.run(async () => {
          await props.save(target === TOP ? null : Number(target));
          props.onDone();
        })
      }
      onClose={props.onClose}
      testId="eps-move-dialog"
    >
      <Labelled label="Move under">
        <select className="input" value={target} onChange={(e) => setTarget(e.target.value)}>
          <option value={TOP}>Top level</option>
          {choices.map((c) => (
            <option key={c.id} value={c.id}>
              {c.label}
            </option>
          ))}
        </select>
      </Labelled>
      <p className="muted">The node takes its nodes and projects with it.</p>
    </FormDialog>
  );
}
