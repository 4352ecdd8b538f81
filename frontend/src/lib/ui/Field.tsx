// Labelled controls. The label is what screen readers and tests find a control
// by; the text a control holds is the form's own state, kept exactly as typed.
import { useEffect, useRef, type InputHTMLAttributes, type ReactNode } from "react";
import { dateProblem, wholeProblem, type WholeRule } from "../fieldRules";

// A label around any control (a select, a text area). A unit (%, days) sits
// inside the control's right edge.
export function Labelled(props: { label: string; className?: string; unit?: string; children: ReactNode }) {
  const field = (
    <label className={`field${props.className ? ` ${props.className}` : ""}`}>
      <span>{props.label}</span>
      {props.children}
    </label>
  );
  if (!props.unit) return field;
  return (
    <div className="unit-field">
      {field}
      <span className="unit">{props.unit}</span>
    </div>
  );
}

export type FieldProps = {
  label: string;
  value: string;
  onChange: (v: string) => void;
  mono?: boolean;
  unit?: string;
  // Words for a text the field cannot take, or none. The box carries them as
  // its validity, so the form they sit in (FormDialog) says them instead of
  // sending.
  problem?: string | null;
} & Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onChange">;

// The words of a field's problem on the box itself.
function useProblem(problem: string | null | undefined) {
  const box = useRef<HTMLInputElement>(null);
  useEffect(() => box.current?.setCustomValidity(problem ?? ""), [problem]);
  return box;
}

// A labelled text box.
export function Field(props: FieldProps) {
  const { label, value, onChange, mono, unit, className, problem, ...rest } = props;
  const box = useProblem(problem);
  return (
    <Labelled label={label} unit={unit}>
      <input
        ref={box}
        className={`input${mono ? " input-mono" : ""}${className ? ` ${className}` : ""}`}
        value={value}
        onChange={(e) => onChange(e.target.value)}
        spellCheck={false}
        aria-invalid={problem ? true : undefined}
        {...rest}
      />
    </Labelled>
  );
}

// A whole number (days, a count) as text: the form says "{label} must be a
// whole number." for anything else rather than send it; the form's own
// conversion (wholeOf) reads it with the same rule.
export function WholeField(props: Omit<FieldProps, "type" | "inputMode" | "problem"> & WholeRule) {
  const { optional, ...rest } = props;
  return <Field {...rest} mono inputMode="numeric" problem={wholeProblem(props.label, props.value, { optional })} />;
}

// Money, quantities and percentages travel as decimal strings: the text goes
// out exactly as typed ("1.50" stays "1.50") and the back end reads it.
export function DecimalField(props: Omit<FieldProps, "type" | "inputMode">) {
  return <Field {...props} inputMode="decimal" />;
}

// A business date as YYYY-MM-DD text, "" when there is none. Typed as text:
// the browser's date box would show and take the date in its own locale
// (mm/dd/yyyy), never in the form the figures are kept in.
const DATE_BOX = { placeholder: "YYYY-MM-DD", inputMode: "numeric", maxLength: 10 } as const;
export function DateField(props: Omit<FieldProps, "type" | "problem">) {
  return <Field {...props} {...DATE_BOX} mono problem={dateProblem(props.label, props.value)} />;
}

// The same date box without a label of its own, for a tool row that names it
// beside it (`aria-label` says what it is).
export function DateInput(props: { value: string; onChange: (v: string) => void; "aria-label": string; className?: string }) {
  const problem = dateProblem(props["aria-label"], props.value);
  const box = useProblem(problem);
  return (
    <input
      ref={box}
      aria-invalid={problem ? true : undefined}
      className={`input input-mono${props.className ? ` ${props.className}` : ""}`}
      aria-label={props["aria-label"]}
      value={props.value}
      onChange={(e) => props.onChange(e.target.value)}
      spellCheck={false}
      {...DATE_BOX}
    />
  );
}

// A labelled choice among codes, each shown by its label; the order is the
// order of `values` (an enumeration's generated `X_VALUES`).
export function SelectField<T extends string>(props: {
  label: string;
  value: T;
  values: readonly T[];
  labels: Record<T, string>;
  onChange: (v: T) => void;
  disabled?: boolean;
}) {
  return (
    <Labelled label={props.label}>
      <select className="input" value={props.value} disabled={props.disabled} onChange={(e) => props.onChange(e.target.value as T)}>
        {props.values.map((v) => (
          <option key={v} value={v}>
            {props.labels[v]}
          </option>
        ))}
      </select>
    </Labelled>
  );
}
