// Covers the shell while the session is locked; the shell stays as the user
// left it underneath.
import { useLayoutEffect, useState, type FormEvent } from "react";
import { unlockSession, type Session, type SignIn } from "../generated/bindings";
import { useSubmit } from "../lib/useSubmit";
import { Field } from "../lib/ui/Field";
import { Icon } from "../lib/ui/icons";
import { Notice } from "../lib/ui/Notice";
import { focusAfterCover } from "../lib/ui/Dialog";

export function LockScreen(props: { session: Session; workspaceName: string; onUnlocked: (s: SignIn) => void; onSignOut: () => void }) {
  const [password, setPassword] = useState("");
  const s = useSubmit({ leaves: true });
  // Unlocked, the user goes on where they were: in the dialog left open, say
  // (taken before the password box takes the focus).
  const [before] = useState(() => document.activeElement);
  useLayoutEffect(() => () => focusAfterCover(before), []);

  const submit = (e: FormEvent) => {
    e.preventDefault();
    void s.run(async () => {
      try {
        props.onUnlocked(await unlockSession({ password }));
      } catch (err) {
        // A refused password is not left in the box.
        setPassword("");
        throw err;
      }
    });
  };

  return (
    <div className="lock" data-testid="lock-screen" role="dialog" aria-modal="true" aria-label="Session locked">
      <div className="lock-card">
        <div className="lock-icon">
          <Icon name="lock" size={22} />
        </div>
        <h1 className="gate-title">Welcome back, {props.session.name}</h1>
        <p className="gate-sub">
          This session of <strong>{props.workspaceName}</strong> is locked. Enter your password to continue.
        </p>
        <Notice tone="error" testId="gate-error">
          {s.error}
        </Notice>
        <form onSubmit={submit}>
          <div className="lock-user muted">
            <Icon name="user" size={14} /> {props.session.username}
          </div>
          <Field label="Password" type="password" value={password} onChange={setPassword} autoFocus autoComplete="current-password" />
          <button className="btn btn-primary btn-wide" disabled={s.busy}>
            Unlock
          </button>
        </form>
        <div className="lock-foot">
          <button type="button" className="link" onClick={props.onSignOut}>
            Sign out instead
          </button>
        </div>
      </div>
    </div>
  );
}
