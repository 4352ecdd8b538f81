import type { InputHTMLAttributes } from "react";

// A labelled text box; the label is what screen readers and tests find it by.
export function Field(
  props: { label: string; value: string; onChange: (v: string) => void; mono?: boolean } & Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onChange">,
) {
  const { label, value, onChange, mono, className, ...rest } = props;
  return (
    <label className="field">
      <span>{label}</span>
      <input
        className={`input${mono ? " input-mono" : ""}${className ? ` ${className}` : ""}`}
        value={value}
        onChange={(e) => onChange(e.target.value)}
        spellCheck={false}
        {...rest}
      />
    </label>
  );
}
