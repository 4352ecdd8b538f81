// Contract terms: the open project's contract and payment
// terms — contract dates, percentages, the days allowed for the IPA, the IPC
// and payment, the cut-off rule and its exceptions — read and saved under the
// project's version lock.
import { useEffect, useState } from "react";
import { CONTRACT_TYPE_VALUES, getTerms, updateTerms, type ContractType } from "../../generated/bindings";
import { errorMessage } from "../../lib/errors";
import { followStored, typedFrom, type Typed } from "../../lib/followStored";
import { CONTRACT_TYPE_LABELS } from "../../lib/labels";
import { changeValue, type ChangeOutcome } from "../../lib/projectVersion";
import { DateField, DecimalField, Field, Labelled, SelectField, WholeField } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { useSubmit } from "../../lib/useSubmit";
import { useShell } from "../../lib/shellApi";
import { CutoffRuleChoice, TERM_DAY_LABELS as TERMS_DAY_LABELS, TERM_DAYS, TERM_PERCENTS } from "../../lib/ui/TermsFields";
import { termsFormOf, termsOf, type TermsForm } from "./termsForm";

export const TERMS_SAVED = "Contract terms saved.";

export function TermsDialog(props: {
  projectId: number;
  // Why the terms may only be read here, or null when they may be saved.
  readOnly: string | null;
  // The project's version as the window holds it: the terms are read again
  // whenever it moves (after a newer copy met a save, say).
  version: number | null;
  notice: string | null;
  change: <R>(run: (version: number) => Promise<R>) => Promise<ChangeOutcome<R>>;
  onClose: () => void;
}) {
  // What the fields show over the terms as last read; the fields typed over
  // keep what was typed when the terms are read again.
  const [held, setHeld] = useState<Typed<TermsForm> | null>(null);
  const [reading, setReading] = useState(true);
  const s = useSubmit({ leaves: true });
  const shell = useShell();
  const ro = props.readOnly !== null;
  const form = held?.typed ?? null;

  useEffect(() => {
    let live = true;
    setReading(true);
    getTerms({ projectId: props.projectId }).then(
      (t) => {
        if (!live) return;
        const stored = termsFormOf(t);
        setHeld((h) => (h ? followStored(h, stored) : typedFrom(stored)));
        setReading(false);
      },
      (e) => live && s.setError(errorMessage(e)),
    );
    return () => {
      live = false;
    };
  }, [props.projectId, props.version]);

  const setForm = (typed: TermsForm) => setHeld((h) => h && { ...h, typed });
  const set = (key: keyof TermsForm) => (value: string) => form && setForm({ ...form, [key]: value });
  const setException = (i: number, j: 0 | 1, value: string) => {
    if (!form) return;
    const list = form.cutoffExceptions.map((p): [string, string] => [p[0], p[1]]);
    list[i][j] = value;
    setForm({ ...form, cutoffExceptions: list });
  };

  const submit = () =>
    void s.run(async () => {
      if (!form || ro) return props.onClose();
      const terms = termsOf(form);
      changeValue(await props.change((version) => updateTerms({ projectId: props.projectId, version, terms })));
      shell.notify(TERMS_SAVED);
      props.onClose();
    });

  return (
    <FormDialog
      keepsTyped
      title="Contract and cut-off calendar"
      testId="terms-dialog"
      width={760}
      action="Save terms"
      busy={s.busy}
      disabled={form === null || reading}
      notice={props.notice}
      error={s.error}
      readOnly={props.readOnly}
      onSubmit={submit}
      onClose={props.onClose}
    >
      {form && (
        <div className="terms-cols">
          <fieldset className="defaults-sec">
            <legend>Contract</legend>
            <SelectField
              label="Contract type"
              value={form.contractType as ContractType}
              values={CONTRACT_TYPE_VALUES}
              labels={CONTRACT_TYPE_LABELS}
              disabled={ro}
              onChange={set("contractType")}
            />
            <Field label="Form of contract" value={form.form} onChange={set("form")} readOnly={ro} autoFocus />
            <Field label="Method of measurement" value={form.methodOfMeasurement} onChange={set("methodOfMeasurement")} readOnly={ro} />
            <DateField label="Start" value={form.start} onChange={set("start")} readOnly={ro} />
            <DateField label="Completion" value={form.completion} onChange={set("completion")} readOnly={ro} />
            <DateField label="Signed" value={form.signed} onChange={set("signed")} readOnly={ro} />
            <WholeField label={TERMS_DAY_LABELS.dlpDays} unit="days" value={form.dlpDays} onChange={set("dlpDays")} readOnly={ro} />
          </fieldset>
          <fieldset className="defaults-sec">
            <legend>Payment terms</legend>
            {TERM_PERCENTS.map(([k, label]) => (
              <DecimalField key={k} label={label} unit="%" value={String(form[k])} onChange={set(k)} readOnly={ro} />
            ))}
          </fieldset>
          <fieldset className="defaults-sec">
            <legend>Payment timing</legend>
            {TERM_DAYS.map(([k, label]) => (
              <WholeField key={k} label={label} unit="days" value={String(form[k])} onChange={set(k)} readOnly={ro} />
            ))}
            <CutoffRuleChoice value={form.cutoffRule} disabled={ro} onChange={set("cutoffRule")} />
            {form.cutoffRule === "day-n" && (
              <WholeField optional label={TERMS_DAY_LABELS.cutoffDay} value={form.cutoffDay} onChange={set("cutoffDay")} readOnly={ro} />
            )}
          </fieldset>
          <fieldset className="defaults-sec">
            <legend>Cut-off exceptions</legend>
            {form.cutoffExceptions.map(([from, to], i) => (
              <div key={i} className="terms-exception">
                <DateField label="Regular cut-off" value={from} onChange={(v) => setException(i, 0, v)} readOnly={ro} />
                <DateField label="Moved to" value={to} onChange={(v) => setException(i, 1, v)} readOnly={ro} />
                {!ro && (
                  <button
                    type="button"
                    className="btn btn-quiet"
                    aria-label="Remove exception"
                    onClick={() => setForm({ ...form, cutoffExceptions: form.cutoffExceptions.filter((_, j) => j !== i) })}
                  >
                    ×
                  </button>
                )}
              </div>
            ))}
            {!ro && (
              <button type="button" className="btn" onClick={() => setForm({ ...form, cutoffExceptions: [...form.cutoffExceptions, ["", ""]] })}>
                Add exception
              </button>
            )}
            {form.cutoffExceptions.length === 0 && ro && <p className="muted">None.</p>}
          </fieldset>
        </div>
      )}
      {form === null && !s.error && <Labelled label="Terms">{<span className="muted">Loading…</span>}</Labelled>}
    </FormDialog>
  );
}
