import { useState, type FormEvent } from "react";
import { login, type Session, type WorkspaceInfo } from "../generated/bindings";
import { errorMessage } from "../lib/errors";
import { Field } from "../lib/ui/Field";
import { Notice } from "../lib/ui/Notice";
import { GateFrame } from "./GateFrame";

export function SignInScreen(props: { workspace: WorkspaceInfo; notes: string[]; onSession: (s: Session) => void; onChangeWorkspace: () => void }) {
  const [username, setUsername] = useState("");
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    setBusy(true);
    setError(null);
    try {
      props.onSession(await login({ username, password }));
    } catch (err) {
      setError(errorMessage(err));
      setPassword("");
      setBusy(false);
    }
  };

  return (
    <GateFrame
      testId="sign-in-screen"
      footer={
        <button type="button" className="link" onClick={props.onChangeWorkspace}>
          Use another workspace
        </button>
      }
    >
      <h1 className="gate-title">Sign in</h1>
      <p className="gate-sub">
        <strong>{props.workspace.name}</strong> <span className="muted">· {props.workspace.fileName}</span>
      </p>
      {props.notes.map((n) => (
        <Notice key={n} tone="info">
          {n}
        </Notice>
      ))}
      <Notice tone="error" testId="gate-error">
        {error}
      </Notice>
      <form onSubmit={submit}>
        <Field label="User name" value={username} onChange={setUsername} autoFocus autoComplete="username" />
        <Field label="Password" type="password" value={password} onChange={setPassword} autoComplete="current-password" />
        <button className="btn btn-primary btn-wide" disabled={busy}>
          Sign in
        </button>
      </form>
    </GateFrame>
  );
}
