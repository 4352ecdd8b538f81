// The workspace's project defaults: the terms a new project starts from.
// Everyone signed in may read them; only an administrator saves them.
import { useEffect, useState, type FormEvent } from "react";
import { CONTRACT_TYPE_VALUES, getProjectDefaults, saveProjectDefaults, type ContractType } from "../../generated/bindings";
import { CONTRACT_TYPE_LABELS, PRECEDENCE_SOURCE_LABELS, labelOf } from "../../lib/labels";
import { errorMessage } from "../../lib/errors";
import { DecimalField, Field, SelectField, WholeField } from "../../lib/ui/Field";
import { Notice } from "../../lib/ui/Notice";
import { useSubmit } from "../../lib/useSubmit";
import { useShell } from "../../lib/shellApi";
import { defaultsFormOf, defaultsOf, moveEntry, type DefaultsForm } from "./forms";
import { CutoffRuleChoice, TERM_DAY_LABELS, TERM_DAYS, TERM_PERCENTS } from "../../lib/ui/TermsFields";
import { firstFieldProblem } from "../../lib/fieldRules";
import { Notices } from "../../lib/ui/Notices";

export function ProjectDefaultsPanel() {
  const shell = useShell();
  const canSave = shell.session.isAdmin;
  const [form, setForm] = useState<DefaultsForm | null>(null);
  const s = useSubmit();
  const [saved, setSaved] = useState(false);

  useEffect(() => {
    getProjectDefaults().then(
      (d) => setForm(defaultsFormOf(d)),
      (e) => s.setError(errorMessage(e)),
    );
  }, []);

  if (!form) return <Notices error={s.error} />;

  const set = (key: keyof DefaultsForm) => (value: string | string[]) => {
    setSaved(false);
    setForm({ ...form, [key]: value });
  };
  // Terms with a unit are percentages and day counts, kept as typed.
  const text = (key: keyof DefaultsForm, label: string, unit?: string) => {
    const value = String(form[key] ?? "");
    if (key in TERM_DAY_LABELS) return <WholeField label={label} value={value} onChange={set(key)} readOnly={!canSave} unit={unit} optional={key === "cutoffDay"} />;
    return unit ? (
      <DecimalField label={label} value={value} onChange={set(key)} readOnly={!canSave} unit={unit} />
    ) : (
      <Field label={label} value={value} onChange={set(key)} readOnly={!canSave} />
    );
  };

  const submit = (e: FormEvent<HTMLFormElement>) => {
    e.preventDefault();
    setSaved(false);
    const problem = firstFieldProblem(e.currentTarget);
    if (problem) return s.setError(problem.message);
    void s.run(async () => {
      await saveProjectDefaults({ defaults: defaultsOf(form) });
      setSaved(true);
    });
  };

  return (
    <form className="defaults" noValidate onSubmit={submit} data-testid="project-defaults">
      <p className="muted defaults-lead">
        A new project starts from these contract and payment terms. Saving them changes no existing project.
        {!canSave && " Only an administrator can change them."}
      </p>
      <div className="defaults-cols">
        <fieldset className="defaults-sec">
          <legend>Contract</legend>
          <SelectField
            label="Contract type"
            value={form.contractType as ContractType}
            values={CONTRACT_TYPE_VALUES}
            labels={CONTRACT_TYPE_LABELS}
            disabled={!canSave}
            onChange={set("contractType")}
          />
          {text("form", "Form of contract")}
          {text("methodOfMeasurement", "Method of measurement")}
          {text("dlpDays", "Defects period", "days")}
        </fieldset>
        <fieldset className="defaults-sec">
          <legend>Payment terms</legend>
          {TERM_PERCENTS.map(([k, label]) => (
            <div key={k}>{text(k, label, "%")}</div>
          ))}
        </fieldset>
        <fieldset className="defaults-sec">
          <legend>Payment timing</legend>
          {TERM_DAYS.map(([k, label]) => (
            <div key={k}>{text(k, label, "days")}</div>
          ))}
          <CutoffRuleChoice value={form.cutoffRule} disabled={!canSave} onChange={set("cutoffRule")} />
          {form.cutoffRule === "day-n" && text("cutoffDay", "Cut-off day")}
        </fieldset>
        <fieldset className="defaults-sec">
          <legend>Order of precedence</legend>
          <p className="muted">When sources disagree, the one listed first wins.</p>
          <ol className="prec" aria-label="Order of precedence">
            {form.precedence.map((key, i) => (
              <li key={key} className="prec-item" data-key={key}>
                <span className="prec-no">{i + 1}</span>
                <span className="prec-name">{labelOf(PRECEDENCE_SOURCE_LABELS, key)}</span>
                {canSave && (
                  <>
                    <button
                      type="button"
                      className="btn btn-quiet prec-btn"
                      aria-label={`Move ${labelOf(PRECEDENCE_SOURCE_LABELS, key)} up`}
                      disabled={i === 0}
                      onClick={() => set("precedence")(moveEntry(form.precedence, i, -1))}
                    >
                      ↑
                    </button>
                    <button
                      type="button"
                      className="btn btn-quiet prec-btn"
                      aria-label={`Move ${labelOf(PRECEDENCE_SOURCE_LABELS, key)} down`}
                      disabled={i === form.precedence.length - 1}
                      onClick={() => set("precedence")(moveEntry(form.precedence, i, 1))}
                    >
                      ↓
                    </button>
                  </>
                )}
              </li>
            ))}
          </ol>
        </fieldset>
      </div>
      {/* Next to the button, where the user acted. */}
      <div className="defaults-foot">
        <Notice tone="error" testId="defaults-error">
          {s.error}
        </Notice>
        {saved && (
          <Notice tone="info" testId="defaults-saved">
            The project defaults were saved.
          </Notice>
        )}
      </div>
      {canSave && (
        <div className="defaults-foot">
          <button className="btn btn-primary" disabled={s.busy}>
            Save project defaults
          </button>
        </div>
      )}
    </form>
  );
}
