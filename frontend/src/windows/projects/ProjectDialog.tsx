// Creating a project, or editing one under the project's version lock: a
// stale edit reloads the project and says so, and the form shows the latest.
import { useEffect, useState } from "react";
import {
  CONTRACT_TYPE_VALUES,
  PROJECT_STATUS_VALUES,
  createProject,
  getProject,
  updateProject,
  type ContractType,
  type EpsNode,
  type ProjectStatus,
  type ProjectSummary,
} from "../../generated/bindings";
import { changeValue } from "../../lib/projectVersion";
import { useProjectVersion } from "../../lib/useProjectVersion";
import { useSubmit } from "../../lib/useSubmit";
import { DateField, Field, SelectField } from "../../lib/ui/Field";
import { CONTRACT_TYPE_LABELS, PROJECT_STATUS_LABELS } from "../../lib/labels";
import { FormDialog } from "../../lib/ui/FormDialog";
import { EpsNodeField } from "../../lib/ui/EpsNodeField";
import { newProjectForm, projectFormOf, projectInputOf, type ProjectForm } from "./forms";

export function ProjectDialog(props: {
  // The project to edit, or none to create one in `epsNodeId`.
  projectId: number | null;
  epsNodeId: number;
  currency: string;
  nodes: EpsNode[];
  onSaved: (p: ProjectSummary) => void;
  // A new project's second way out: made, then its contract terms opened.
  onTerms?: (p: ProjectSummary) => void;
  onClose: () => void;
}) {
  const editing = props.projectId !== null;
  const project = useProjectVersion(
    props.projectId,
    (id) => getProject({ id }),
    (p) => p.version,
  );
  const [form, setForm] = useState<ProjectForm>(() => newProjectForm(props.epsNodeId, props.currency));
  const s = useSubmit({ leaves: true });

  // The form follows every load of the project, the one after a conflict included.
  useEffect(() => {
    if (project.data) setForm(projectFormOf(project.data));
  }, [project.data]);

  const set =
    <K extends keyof ProjectForm>(key: K) =>
    (value: ProjectForm[K]) =>
      setForm((f) => ({ ...f, [key]: value }));

  const submit = (thenTerms = false) =>
    s.run(async () => {
      const input = projectInputOf(form);
      const id = props.projectId;
      if (id === null) {
        const made = await createProject({ input });
        props.onSaved(made);
        if (thenTerms) props.onTerms?.(made);
        return;
      }
      const out = await project.change((version) => updateProject({ id, version, input }));
      props.onSaved(changeValue(out));
    });

  const ready = !editing || project.data !== null;
  return (
    <FormDialog
      title={editing ? "Edit project" : "New project"}
      testId="project-dialog"
      width={620}
      action={editing ? "Save" : "Create project"}
      busy={s.busy}
      disabled={!ready}
      notice={project.notice}
      error={s.error ?? project.error}
      aside={
        editing
          ? project.version !== null && <span className="muted grow-left">Version {project.version}</span>
          : props.onTerms && (
              <button
                type="button"
                className="btn grow-left"
                disabled={s.busy || !ready}
                onClick={() => void submit(true)}
                title="Retention, advance, VAT and the cut-off calendar"
              >
                Create and set contract terms…
              </button>
            )
      }
      onSubmit={() => void submit()}
      onClose={props.onClose}
    >
      {ready && (
        <div className="form-grid">
          <EpsNodeField className="span-2" nodes={props.nodes} value={form.epsNodeId} onChange={set("epsNodeId")} />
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
          <SelectField label="Status" value={form.status as ProjectStatus} values={PROJECT_STATUS_VALUES} labels={PROJECT_STATUS_LABELS} onChange={set("status")} />
          <SelectField
            label="Contract type"
            value={form.contractType as ContractType}
            values={CONTRACT_TYPE_VALUES}
            labels={CONTRACT_TYPE_LABELS}
            onChange={set("contractType")}
          />
          <DateField label="Start" value={form.start} onChange={set("start")} />
          <DateField label="Completion" value={form.completion} onChange={set("completion")} />
        </div>
      )}
    </FormDialog>
  );
}
