// A new workspace has no users: its first administrator is made here and
// signed in at once.
import { useState, type FormEvent } from "react";
import { setupFirstAdmin, type Session, type WorkspaceInfo } from "../generated/bindings";
import { useSubmit } from "../lib/useSubmit";
import { Field } from "../lib/ui/Field";
import { Notice } from "../lib/ui/Notice";
import { GateFrame } from "./GateFrame";
import { PASSWORDS_DIFFER } from "../lib/ui/ChangePasswordForm";

export function FirstAdminScreen(props: { workspace: WorkspaceInfo; notes: string[]; onSession: (s: Session) => void; onChangeWorkspace: () => void }) {
  const [name, setName] = useState("");
  const [username, setUsername] = useState("admin");
  const [password, setPassword] = useState("");
  const [repeat, setRepeat] = useState("");
  const s = useSubmit({ leaves: true });

  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (password !== repeat) return s.setError(PASSWORDS_DIFFER);
    void s.run(async () => props.onSession(await setupFirstAdmin({ name, username, password })));
  };

  return (
    <GateFrame
      testId="first-admin-screen"
      footer={
        <button type="button" className="link" onClick={props.onChangeWorkspace}>
          Use another workspace
        </button>
      }
    >
      <h1 className="gate-title">Create the administrator</h1>
      <p className="gate-sub">
        <strong>{props.workspace.name}</strong> has no users yet. The administrator signs in first and adds everyone else.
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
        <Field label="Full name" value={name} onChange={setName} autoFocus autoComplete="name" />
        <Field label="User name" value={username} onChange={setUsername} autoComplete="username" />
        <Field label="Password" type="password" value={password} onChange={setPassword} autoComplete="new-password" />
        <Field label="Repeat password" type="password" value={repeat} onChange={setRepeat} autoComplete="new-password" />
        <button className="btn btn-primary btn-wide" disabled={s.busy}>
          Create administrator
        </button>
      </form>
    </GateFrame>
  );
}
