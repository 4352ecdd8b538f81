// Replacing the signed-in user's password: forced by the gate when the
// session demands it, or chosen from the shell's File menu.
import { useState, type FormEvent, type ReactNode } from "react";
import { changePassword } from "../../generated/bindings";
import { useSubmit } from "../useSubmit";
import { Field } from "./Field";
import { Notice } from "./Notice";

export const PASSWORDS_DIFFER = "The two passwords do not match.";

export function ChangePasswordForm(props: { onDone: () => void; actions: (busy: boolean) => ReactNode }) {
  const [current, setCurrent] = useState("");
  const [next, setNext] = useState("");
  const [repeat, setRepeat] = useState("");
  const s = useSubmit({ leaves: true });

  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (next !== repeat) return s.setError(PASSWORDS_DIFFER);
    void s.run(async () => {
      await changePassword({ current, newPassword: next });
      props.onDone();
    });
  };

  return (
    <form onSubmit={submit}>
      <Notice tone="error" testId="password-error">
        {s.error}
      </Notice>
      <Field label="Current password" type="password" value={current} onChange={setCurrent} autoFocus autoComplete="current-password" />
      <Field label="New password" type="password" value={next} onChange={setNext} autoComplete="new-password" />
      <Field label="Repeat new password" type="password" value={repeat} onChange={setRepeat} autoComplete="new-password" />
      {props.actions(s.busy)}
    </form>
  );
}
