import { useState, type FormEvent } from "react";
import { login, type SignIn, type WorkspaceInfo } from "../generated/bindings";
import { useSubmit } from "../lib/useSubmit";
import { Field } from "../lib/ui/Field";
import { Notice } from "../lib/ui/Notice";
import { GateFrame } from "./GateFrame";

export function SignInScreen(props: { workspace: WorkspaceInfo; notes: string[]; onSession: (s: SignIn) => void; onChangeWorkspace: () => void }) {
  const [username, setUsername] = useState("");
  const [password, setPassword] = useState("");
  const s = useSubmit({ leaves: true });

  const submit = (e: FormEvent) => {
    e.preventDefault();
    void s.run(async () => {
      try {
        props.onSession(await login({ username, password }));
      } catch (err) {
        // A refused password is not left in the box; the user name stays.
        setPassword("");
        throw err;
      }
    });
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
        {s.error}
      </Notice>
      <form onSubmit={submit}>
        <Field label="User name" value={username} onChange={setUsername} autoFocus autoComplete="username" />
        <Field label="Password" type="password" value={password} onChange={setPassword} autoComplete="current-password" />
        <button className="btn btn-primary btn-wide" disabled={s.busy}>
          Sign in
        </button>
      </form>
    </GateFrame>
  );
}
