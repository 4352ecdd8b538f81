// Creating a project, or editing one under the project's version lock: a
// stale edit reloads the project and says so, and the form shows the latest.
import { useEffect, useState, type FormEvent } from "react";
import { createProject, getProject, updateProject, type EpsNode, type ProjectSummary } from "../../generated/bindings";
import { errorMessage } from "../../lib/errors";
import { useProjectVersion } from "../../lib/useProjectVersion";
import { Dialog } from "../../lib/ui/Dialog";
import { Field } from "../../lib/ui/Field";
import { Notice } from "../../lib/ui/Notice";
import { nodeChoices } from "./epsTree";
import { CONTRACT_TYPES, PROJECT_STATUSES, newProjectForm, projectFormOf, projectInputOf, type ProjectForm } from "./forms";

export function ProjectDialog(props: {
  // The project to edit, or none to create one in `epsNodeId`.
  projectId: number | null;
  epsNodeId: number;
  currency: string;
  nodes: EpsNode[];
  onSaved: (p: ProjectSummary) => void;
  onClose: () => void;
}) {
  const editing = props.projectId !== null;
  const project = useProjectVersion(
    props.projectId,
    (id) => getProject({ id }),
    (p) => p.version,
  );
  const [form, setForm] = useState<ProjectForm>(() => newProjectForm(props.epsNodeId, props.currency));
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  // The form follows every load of the project, the one after a conflict included.
  useEffect(() => {
    if (project.data) setForm(projectFormOf(project.data));
  }, [project.data]);

  const set =
    <K extends keyof ProjectForm>(key: K) =>
    (value: ProjectForm[K]) =>
      setForm((f) => ({ ...f, [key]: value }));

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    setBusy(true);
    setError(null);
    const input = projectInputOf(form);
    if (props.projectId === null) {
      try {
        props.onSaved(await createProject({ input }));
        return;
      } catch (err) {
        setError(errorMessage(err));
      }
    } else {
      const id = props.projectId;
      const out = await project.change((version) => updateProject({ id, version, input }));
      if (out.ok) {
        props.onSaved(out.value);
        return;
      }
      if (!out.conflict) setError(out.message);
    }
    setBusy(false);
  };

  const ready = !editing || project.data !== null;
  return (
    <Dialog title={editing ? "Edit project" : "New project"} onClose={props.onClose} width={620} testId="project-dialog">
      <form onSubmit={submit}>
        <Notice tone="warn" testId="conflict-notice">
          {project.notice}
        </Notice>
        <Notice tone="error" testId="dialog-error">
          {error ?? project.error}
        </Notice>
        {ready && (
          <div className="form-grid">
            <label className="field span-2">
              <span>EPS node</span>
              <select className="input" value={form.epsNodeId} onChange={(e) => set("epsNodeId")(Number(e.target.value))}>
                {nodeChoices(props.nodes).map((c) => (
                  <option key={c.id} value={c.id}>
                    {c.label}
                  </option>
                ))}
              </select>
            </label>
            <Field label="Project code" value={form.code} onChange={set("code")} mono />
            <Field label="Currency" value={form.currency} onChange={set("currency")} mono maxLength={8} />
            <div className="span-2">
              <Field label="Project name" value={form.name} onChange={set("name")} />
            </div>
            <div className="span-2">
              <Field label="Client" value={form.client} onChange={set("client")} />
            </div>
            <Field label="Consultant" value={form.consultant} onChange={set("consultant")} />
            <Field label="Contractor" value={form.contractor} onChange={set("contractor")} />
            <label className="field">
              <span>Status</span>
              <select className="input" value={form.status} onChange={(e) => set("status")(e.target.value)}>
                {PROJECT_STATUSES.map((s) => (
                  <option key={s}>{s}</option>
                ))}
              </select>
            </label>
            <label className="field">
              <span>Contract type</span>
              <select className="input" value={form.contractType} onChange={(e) => set("contractType")(e.target.value)}>
                {CONTRACT_TYPES.map((s) => (
                  <option key={s}>{s}</option>
                ))}
              </select>
            </label>
            <Field label="Start" type="date" value={form.start} onChange={set("start")} />
            <Field label="Completion" type="date" value={form.completion} onChange={set("completion")} />
          </div>
        )}
        <div className="dialog-foot dialog-foot-inline">
          {editing && project.version !== null && <span className="muted grow-left">Version {project.version}</span>}
          <button type="button" className="btn" onClick={props.onClose}>
            Cancel
          </button>
          <button className="btn btn-primary" disabled={busy || !ready}>
            {editing ? "Save" : "Create project"}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
