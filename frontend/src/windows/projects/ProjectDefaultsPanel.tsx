// The workspace's project defaults: the terms a new project starts from.
// Everyone signed in may read them; only an administrator saves them.
import { useEffect, useState, type FormEvent } from "react";
import { getProjectDefaults, saveProjectDefaults } from "../../generated/bindings";
import { errorMessage } from "../../lib/errors";
import { Field } from "../../lib/ui/Field";
import { Notice } from "../../lib/ui/Notice";
import { useShell } from "../../shell/ShellContext";
import { CONTRACT_TYPES, PRECEDENCE_LABELS, defaultsFormOf, defaultsOf, moveEntry, type DefaultsForm } from "./forms";

const PERCENTS: [keyof DefaultsForm, string][] = [
  ["retentionPct", "Retention"],
  ["retentionLimitPct", "Retention limit"],
  ["advancePct", "Advance"],
  ["recoveryPct", "Recovery"],
  ["vatPct", "VAT"],
  ["mosPct", "Materials on site"],
];
const DAYS: [keyof DefaultsForm, string][] = [
  ["ipaDays", "IPA days"],
  ["ipcDays", "IPC days"],
  ["payDays", "Payment days"],
];

export function ProjectDefaultsPanel() {
  const shell = useShell();
  const canSave = shell.session.isAdmin;
  const [form, setForm] = useState<DefaultsForm | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [saved, setSaved] = useState(false);

  useEffect(() => {
    getProjectDefaults().then(
      (d) => setForm(defaultsFormOf(d)),
      (e) => setError(errorMessage(e)),
    );
  }, []);

  if (!form) return <div className="aw-notices">{error && <Notice tone="error">{error}</Notice>}</div>;

  const set = (key: keyof DefaultsForm) => (value: string | string[]) => {
    setSaved(false);
    setForm({ ...form, [key]: value });
  };
  const text = (key: keyof DefaultsForm, label: string, unit?: string) => (
    <div className="unit-field">
      <Field label={label} value={String(form[key] ?? "")} onChange={set(key)} readOnly={!canSave} inputMode={unit ? "decimal" : undefined} />
      {unit && <span className="unit">{unit}</span>}
    </div>
  );

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    setBusy(true);
    setError(null);
    setSaved(false);
    try {
      await saveProjectDefaults({ defaults: defaultsOf(form) });
      setSaved(true);
    } catch (err) {
      setError(errorMessage(err));
    }
    setBusy(false);
  };

  return (
    <form className="defaults" onSubmit={submit} data-testid="project-defaults">
      <p className="muted defaults-lead">
        A new project starts from these contract and payment terms. Saving them changes no existing project.
        {!canSave && " Only an administrator can change them."}
      </p>
      <div className="defaults-cols">
        <fieldset className="defaults-sec">
          <legend>Contract</legend>
          <label className="field">
            <span>Contract type</span>
            <select className="input" value={form.contractType} disabled={!canSave} onChange={(e) => set("contractType")(e.target.value)}>
              {CONTRACT_TYPES.map((t) => (
                <option key={t}>{t}</option>
              ))}
            </select>
          </label>
          {text("form", "Form of contract")}
          {text("methodOfMeasurement", "Method of measurement")}
          {text("dlpDays", "Defects period", "days")}
        </fieldset>
        <fieldset className="defaults-sec">
          <legend>Payment terms</legend>
          {PERCENTS.map(([k, label]) => (
            <div key={k}>{text(k, label, "%")}</div>
          ))}
        </fieldset>
        <fieldset className="defaults-sec">
          <legend>Payment timing</legend>
          {DAYS.map(([k, label]) => (
            <div key={k}>{text(k, label, "days")}</div>
          ))}
          <div className="group-label">Valuation cut-off</div>
          <div className="inline-choice" role="radiogroup" aria-label="Valuation cut-off">
            <label>
              <input type="radio" name="cutoff" checked={form.cutoffRule === "month-end"} disabled={!canSave} onChange={() => set("cutoffRule")("month-end")} />
              Month end
            </label>
            <label>
              <input type="radio" name="cutoff" checked={form.cutoffRule === "day-n"} disabled={!canSave} onChange={() => set("cutoffRule")("day-n")} />
              Day of the month
            </label>
          </div>
          {form.cutoffRule === "day-n" && text("cutoffDay", "Cut-off day")}
        </fieldset>
        <fieldset className="defaults-sec">
          <legend>Order of precedence</legend>
          <p className="muted">When sources disagree, the one listed first wins.</p>
          <ol className="prec" aria-label="Order of precedence">
            {form.precedence.map((key, i) => (
              <li key={key} className="prec-item" data-key={key}>
                <span className="prec-no">{i + 1}</span>
                <span className="prec-name">{PRECEDENCE_LABELS[key] ?? key}</span>
                {canSave && (
                  <>
                    <button
                      type="button"
                      className="btn btn-quiet prec-btn"
                      aria-label={`Move ${PRECEDENCE_LABELS[key] ?? key} up`}
                      disabled={i === 0}
                      onClick={() => set("precedence")(moveEntry(form.precedence, i, -1))}
                    >
                      ↑
                    </button>
                    <button
                      type="button"
                      className="btn btn-quiet prec-btn"
                      aria-label={`Move ${PRECEDENCE_LABELS[key] ?? key} down`}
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
          {error}
        </Notice>
        {saved && (
          <Notice tone="info" testId="defaults-saved">
            The project defaults were saved.
          </Notice>
        )}
      </div>
      {canSave && (
        <div className="defaults-foot">
          <button className="btn btn-primary" disabled={busy}>
            Save project defaults
          </button>
        </div>
      )}
    </form>
  );
}
