// Creating a user with a temporary password, or editing one; and giving a
// user a new temporary password. The back end checks every field.
import { useState } from "react";
import { createUser, resetUserPassword, updateUser, type RoleRow, type UserRow } from "../../generated/bindings";
import { Field } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { useSubmit } from "../../lib/useSubmit";
import { newUserForm, toggleRole, userFormOf, userInputOf, type UserForm } from "./userForm";

export function UserDialog(props: { user: UserRow | null; roles: RoleRow[]; onSaved: (id: number) => void; onClose: () => void }) {
  const editing = props.user !== null;
  const [form, setForm] = useState<UserForm>(() => (props.user ? userFormOf(props.user) : newUserForm()));
  const s = useSubmit({ leaves: true });
  const set =
    <K extends keyof UserForm>(key: K) =>
    (value: UserForm[K]) =>
      setForm((f) => ({ ...f, [key]: value }));

  const submit = () =>
    s.run(async () => {
      const input = userInputOf(form);
      if (props.user) {
        await updateUser({ id: props.user.id, input });
        props.onSaved(props.user.id);
      } else {
        props.onSaved(await createUser({ input, tempPassword: form.tempPassword }));
      }
    });

  return (
    <FormDialog
      title={editing ? "Edit user" : "New user"}
      testId="user-dialog"
      width={600}
      action={editing ? "Save" : "Create user"}
      busy={s.busy}
      error={s.error}
      onSubmit={() => void submit()}
      onClose={props.onClose}
    >
      <div className="form-grid">
        <Field label="Name" value={form.name} onChange={set("name")} />
        <Field label="User name" value={form.username} onChange={set("username")} mono autoComplete="off" />
        <div className="span-2">
          <Field label="Email" type="email" value={form.email} onChange={set("email")} autoComplete="off" />
        </div>
        <div>
          <div className="group-label">Edition</div>
          <div className="inline-choice" role="radiogroup" aria-label="Edition">
            <label>
              <input type="radio" name="edition" checked={form.edition === "full"} onChange={() => set("edition")("full")} />
              Full
            </label>
            <label>
              <input type="radio" name="edition" checked={form.edition === "viewer"} onChange={() => set("edition")("viewer")} />
              Viewer (read only)
            </label>
          </div>
        </div>
        <div>
          <div className="group-label">Status</div>
          <div className="inline-choice">
            <label>
              <input type="checkbox" checked={form.active} onChange={(e) => set("active")(e.target.checked)} />
              Active
            </label>
          </div>
        </div>
        <div className="span-2">
          <div className="group-label">Access profiles</div>
          <div className="checks" role="group" aria-label="Access profiles">
            {props.roles.map((r) => (
              <label key={r.key} className="check">
                <input
                  type="checkbox"
                  checked={form.roles.includes(r.key)}
                  onChange={(e) => set("roles")(toggleRole(form.roles, r.key, e.target.checked, props.roles))}
                />
                <span className="grow">{r.name}</span>
              </label>
            ))}
          </div>
        </div>
        {!editing && (
          <div className="span-2">
            <Field label="Temporary password" type="password" value={form.tempPassword} onChange={set("tempPassword")} autoComplete="new-password" />
            <p className="muted field-note">The user chooses a new password at the first sign-in.</p>
          </div>
        )}
      </div>
    </FormDialog>
  );
}

export function ResetPasswordDialog(props: { user: UserRow; onDone: () => void; onClose: () => void }) {
  const [password, setPassword] = useState("");
  const s = useSubmit({ leaves: true });
  const submit = () =>
    s.run(async () => {
      await resetUserPassword({ id: props.user.id, tempPassword: password });
      props.onDone();
    });
  return (
    <FormDialog
      title="Reset password"
      testId="reset-password-dialog"
      action="Reset password"
      busy={s.busy}
      error={s.error}
      onSubmit={() => void submit()}
      onClose={props.onClose}
    >
      <p>
        Give <strong>{props.user.name}</strong> (<span className="mono">{props.user.username}</span>) a temporary password. A lock-out after failed sign-ins is
        lifted too.
      </p>
      <Field label="Temporary password" type="password" value={password} onChange={setPassword} autoComplete="new-password" />
    </FormDialog>
  );
}
