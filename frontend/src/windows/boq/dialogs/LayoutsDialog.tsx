// Saved layouts of the BoQ window: open one, save the current arrangement
// over one, delete one (after asking), or save it under a new name for
// oneself or the project.
import { useCallback, useEffect, useRef, useState } from "react";
import { deleteLayout, listLayouts, saveLayout, type Layout } from "../../../generated/bindings";
import { errorMessage } from "../../../lib/errors";
import { ConfirmDialog } from "../../../lib/ui/ConfirmDialog";
import { Dialog } from "../../../lib/ui/Dialog";
import { Field } from "../../../lib/ui/Field";
import { Notice } from "../../../lib/ui/Notice";
import { useSubmit } from "../../../lib/useSubmit";
import { isBlank } from "../../../lib/whiteSpace";
import { arrangementFromLayout, layoutFromArrangement, LAYOUT_UNREADABLE, type GridArrangement } from "./arrangement";
import "./dialogs.css";

export function LayoutsDialog(props: {
  projectId: number;
  current: GridArrangement;
  onApply: (a: GridArrangement) => void;
  onClose: () => void;
  // Column keys ("udf:<id>") of the number fields, for their default width.
  numberUdfs?: ReadonlySet<string>;
}) {
  const { projectId, current } = props;
  const [layouts, setLayouts] = useState<Layout[] | null>(null);
  const s = useSubmit();
  const [name, setName] = useState("");
  const [shared, setShared] = useState(false);
  const [deleting, setDeleting] = useState<Layout | null>(null);
  const form = useRef<HTMLFormElement>(null);

  const refresh = useCallback(async () => {
    setLayouts(await listLayouts({ projectId, window: "boq" }));
  }, [projectId]);

  useEffect(() => {
    refresh().catch((e) => s.setError(errorMessage(e)));
  }, [refresh]);

  // Every change lists the layouts again.
  const run = (work: () => Promise<unknown>) =>
    s.run(async () => {
      await work();
      await refresh();
    });

  const open = (l: Layout) => {
    // Columns the layout does not show stay available, hidden.
    const a = arrangementFromLayout(l, { knownKeys: current.columns.map((c) => c.key), numberUdfs: props.numberUdfs });
    if (!a) {
      s.setError(LAYOUT_UNREADABLE);
      return;
    }
    props.onApply(a);
    props.onClose();
  };

  const saveNew = async () => {
    const ok = await run(() => saveLayout({ projectId, layout: layoutFromArrangement(current, name, shared) }));
    if (ok) setName("");
  };

  return (
    <Dialog
      title="Layouts"
      onClose={props.onClose}
      testId="layouts-dialog"
      width={560}
      footer={
        <button type="button" className="btn" onClick={props.onClose}>
          Close
        </button>
      }
    >
      <Notice tone="error" testId="dialog-error">
        {s.error}
      </Notice>
      {layouts && layouts.length === 0 && <p className="muted">No saved layouts yet.</p>}
      {layouts && layouts.length > 0 && (
        <div className="bd-list" role="list" aria-label="Layouts">
          {layouts.map((l) => (
            <div key={l.id ?? l.name} className="bd-list-row" role="listitem" data-testid="layout-row">
              <span className="grow">
                {l.name}
                {l.shared && <span className="muted"> (project)</span>}
              </span>
              <button type="button" className="btn" onClick={() => open(l)}>
                Open
              </button>
              <button
                type="button"
                className="btn"
                disabled={s.busy}
                onClick={() => run(() => saveLayout({ projectId, layout: layoutFromArrangement(current, l.name, l.shared, l.id) }))}
              >
                Save over
              </button>
              <button type="button" className="btn btn-danger" disabled={s.busy || l.id === null} onClick={() => setDeleting(l)}>
                Delete
              </button>
            </div>
          ))}
        </div>
      )}
      <form
        ref={form}
        className="bd-inline"
        onSubmit={(e) => {
          e.preventDefault();
          if (!isBlank(name)) void saveNew();
        }}
      >
        <Field label="Save current layout as" value={name} onChange={setName} />
        <label className="check">
          <input type="checkbox" checked={shared} onChange={(e) => setShared(e.target.checked)} />
          <span>Share with project</span>
        </label>
        <button className="btn btn-primary" disabled={s.busy || isBlank(name)}>
          Save
        </button>
      </form>
      {deleting && deleting.id !== null && (
        <ConfirmDialog
          title="Delete layout"
          text={`Delete the layout “${deleting.name}”?`}
          action="Delete layout"
          run={() => deleteLayout({ projectId, id: deleting.id! }).then(refresh)}
          onDone={() => {
            setDeleting(null);
            // The deleted layout's button is gone: the focus stays in this dialog.
            requestAnimationFrame(() => form.current?.querySelector("input")?.focus());
          }}
          onClose={() => setDeleting(null)}
        />
      )}
    </Dialog>
  );
}
