// The workspace's notice templates: listed for everyone with the window; a
// writer copies a built-in template, or edits and deletes the templates users
// made; a deletion asks first. A failure shows in the dialog and leaves the
// editor open.
import { useCallback, useEffect, useState } from "react";
import { deleteNoticeTemplate, listNoticeTemplates, saveNoticeTemplate, type NoticeTemplate } from "../../generated/bindings";
import { errorMessage } from "../../lib/errors";
import { listKeyHandler } from "../../lib/listKeys";
import { ConfirmDialog } from "../../lib/ui/ConfirmDialog";
import { Dialog } from "../../lib/ui/Dialog";
import { Field, Labelled, WholeField } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { Notice } from "../../lib/ui/Notice";
import { useSubmit } from "../../lib/useSubmit";
import { copyOf, daysOf, templateTimeBar, TIME_BAR_LABEL } from "./noticesModel";

const PLACEHOLDERS = "Placeholders: {{date}} {{to}} {{project}} {{ref}} {{subject}} {{clause}} {{event_date}} {{details}} {{sender}}";

export function TemplatesDialog(props: { canWrite: boolean; onClose: () => void }) {
  const [templates, setTemplates] = useState<NoticeTemplate[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [editing, setEditing] = useState<NoticeTemplate | null>(null);
  const [deleting, setDeleting] = useState<NoticeTemplate | null>(null);
  const load = useCallback(async () => {
    try {
      setTemplates(await listNoticeTemplates());
    } catch (e) {
      setError(errorMessage(e));
    }
  }, []);
  useEffect(() => {
    void load();
  }, [load]);
  // The list is the dialog's first stop, so it opens there: arrows choose a
  // template, Enter copies or edits it, Delete deletes one users made.
  const [selected, setSelected] = useState<number | null>(null);
  const index = templates.findIndex((t) => t.id === selected);
  const onKeyDown = listKeyHandler(
    templates,
    index,
    (t) => setSelected(t.id),
    props.canWrite
      ? {
          enter: (t) => setEditing(t.builtin ? copyOf(t) : t),
          remove: (t) => !t.builtin && setDeleting(t),
        }
      : {},
  );

  return (
    <>
      <Dialog
        title="Notice templates (contract forms)"
        testId="templates-dialog"
        width={860}
        onClose={props.onClose}
        footer={
          <button type="button" className="btn" onClick={props.onClose}>
            Close
          </button>
        }
      >
        <Notice tone="error" testId="templates-error">
          {error}
        </Notice>
        <table className="grid" aria-label="Notice templates" tabIndex={0} onKeyDown={(e) => e.target === e.currentTarget && onKeyDown(e)}>
          <thead>
            <tr>
              <th>Contract form</th>
              <th>Clause</th>
              <th>Title</th>
              <th className="num">Time-bar</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {templates.map((t) => (
              <tr key={t.id ?? t.title} data-template={t.title} aria-selected={t.id === selected} onClick={() => setSelected(t.id)}>
                <td>{t.form}</td>
                <td>{t.clause}</td>
                <td>{t.title}</td>
                <td className="num">{templateTimeBar(t.days)}</td>
                <td className="nt-last">
                  {props.canWrite && t.builtin && (
                    <button type="button" className="btn btn-quiet" onClick={() => setEditing(copyOf(t))}>
                      Copy
                    </button>
                  )}
                  {props.canWrite && !t.builtin && (
                    <>
                      <button type="button" className="btn btn-quiet" onClick={() => setEditing(t)}>
                        Edit
                      </button>
                      <button type="button" className="btn btn-quiet" onClick={() => setDeleting(t)}>
                        Delete
                      </button>
                    </>
                  )}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </Dialog>
      {deleting && deleting.id !== null && (
        <ConfirmDialog
          title="Delete template"
          text={`Delete the template “${deleting.title}” (${deleting.form}${deleting.clause === "" ? "" : `, clause ${deleting.clause}`})? Notices already written from it keep their letters.`}
          action="Delete template"
          run={() => deleteNoticeTemplate({ id: deleting.id! })}
          onDone={() => {
            setDeleting(null);
            void load();
          }}
          onClose={() => setDeleting(null)}
        />
      )}
      {editing && (
        <TemplateEditor
          template={editing}
          onSaved={() => {
            setEditing(null);
            void load();
          }}
          onClose={() => setEditing(null)}
        />
      )}
    </>
  );
}

function TemplateEditor(props: { template: NoticeTemplate; onSaved: () => void; onClose: () => void }) {
  const [t, setT] = useState<NoticeTemplate>(props.template);
  const [days, setDays] = useState(String(props.template.days));
  const s = useSubmit({ leaves: true });
  const set = (key: "form" | "clause" | "title" | "body") => (v: string) => setT((x) => ({ ...x, [key]: v }));
  const submit = () =>
    void s.run(async () => {
      await saveNoticeTemplate({ template: { ...t, days: daysOf(days) } });
      props.onSaved();
    });
  return (
    <FormDialog
      title={props.template.id === null ? "New template" : props.template.title}
      testId="template-editor"
      width={760}
      action="Save"
      busy={s.busy}
      error={s.error}
      onSubmit={submit}
      onClose={props.onClose}
    >
      <div className="form-grid">
        <Field label="Contract form" value={t.form} onChange={set("form")} autoFocus />
        <Field label="Clause" value={t.clause} onChange={set("clause")} />
        <WholeField optional label={TIME_BAR_LABEL} value={days} onChange={setDays} />
        <Field label="Title" value={t.title} onChange={set("title")} />
        <div className="span-2">
          <Labelled label="Letter">
            <textarea className="input input-mono nt-letter" value={t.body} onChange={(e) => set("body")(e.target.value)} rows={10} />
          </Labelled>
          <p className="muted">{PLACEHOLDERS}</p>
        </div>
      </div>
    </FormDialog>
  );
}
