// Replacing the signed-in user's password: forced by the gate when the
// session demands it, or chosen from the File menu.
import { useState, type FormEvent, type ReactNode } from "react";
import { changePassword } from "../generated/bindings";
import { errorMessage } from "../lib/errors";
import { Field } from "../lib/ui/Field";
import { Notice } from "../lib/ui/Notice";
import { PASSWORDS_DIFFER } from "./FirstAdminScreen";

export function ChangePasswordForm(props: { onDone: () => void; actions: (busy: boolean) => ReactNode }) {
  const [current, setCurrent] = useState("");
  const [next, setNext] = useState("");
  const [repeat, setRepeat] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (next !== repeat) {
      setError(PASSWORDS_DIFFER);
      return;
    }
    setBusy(true);
    setError(null);
    try {
      await changePassword({ current, newPassword: next });
      props.onDone();
    } catch (err) {
      setError(errorMessage(err));
      setBusy(false);
    }
  };

  return (
    <form onSubmit={submit}>
      <Notice tone="error" testId="password-error">
        {error}
      </Notice>
      <Field label="Current password" type="password" value={current} onChange={setCurrent} autoFocus autoComplete="current-password" />
      <Field label="New password" type="password" value={next} onChange={setNext} autoComplete="new-password" />
      <Field label="Repeat new password" type="password" value={repeat} onChange={setRepeat} autoComplete="new-password" />
      {props.actions(busy)}
    </form>
  );
}
