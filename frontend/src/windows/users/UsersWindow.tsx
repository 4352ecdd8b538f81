// Users & access profiles: the workspace's users, and what each access
// profile may do in each window.
import { useCallback, useEffect, useState, type KeyboardEvent } from "react";
import { listRoles, listUsers, type RoleRow, type UserRow } from "../../generated/bindings";
import { errorMessage } from "../../lib/errors";
import { Icon } from "../../lib/ui/icons";
import { Notice } from "../../lib/ui/Notice";
import { useShell } from "../../shell/ShellContext";
import type { WindowProps } from "../types";
import { shortTimestamp } from "../format";
import { AccessGrid } from "./AccessGrid";
import { ResetPasswordDialog, UserDialog } from "./UserDialog";
import { roleNames } from "./userForm";
import "../admin.css";
import { EDITION_LABELS } from "../../lib/labels";

type Tab = "users" | "profiles";

export function UsersWindow(props: WindowProps) {
  const shell = useShell();
  const canWrite = shell.canWrite("users");
  const [tab, setTab] = useState<Tab>(props.intent === "profiles" ? "profiles" : "users");
  const [users, setUsers] = useState<UserRow[] | null>(null);
  const [roles, setRoles] = useState<RoleRow[] | null>(null);
  const [error, setError] = useState<string | null>(null);

  const reload = useCallback(async () => {
    try {
      const [u, r] = await Promise.all([listUsers(), listRoles()]);
      setUsers(u);
      setRoles(r);
      setError(null);
    } catch (e) {
      setError(errorMessage(e));
    }
  }, []);
  useEffect(() => {
    void reload();
  }, [reload]);

  return (
    <div className="aw" data-testid="users-window">
      <div className="tabs aw-tabs" role="tablist">
        <button type="button" role="tab" className="tab" aria-selected={tab === "users"} onClick={() => setTab("users")}>
          Users
        </button>
        <button type="button" role="tab" className="tab" aria-selected={tab === "profiles"} onClick={() => setTab("profiles")}>
          Access profiles
        </button>
      </div>
      {error && (
        <div className="aw-notices">
          <Notice tone="error" testId="window-error">
            {error}
          </Notice>
        </div>
      )}
      {users && roles && tab === "users" && <UserList users={users} roles={roles} canWrite={canWrite} reload={reload} />}
      {roles && tab === "profiles" && <AccessGrid roles={roles} canWrite={canWrite} onRoles={setRoles} />}
    </div>
  );
}

function UserList(props: { users: UserRow[]; roles: RoleRow[]; canWrite: boolean; reload: () => Promise<void> }) {
  const shell = useShell();
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const [open, setOpen] = useState<{ kind: "new" } | { kind: "edit"; user: UserRow } | { kind: "reset"; user: UserRow } | null>(null);
  const selected = props.users.find((u) => u.id === selectedId) ?? null;

  const onKeyDown = (e: KeyboardEvent<HTMLTableElement>) => {
    const i = props.users.findIndex((u) => u.id === selectedId);
    let j = -1;
    if (e.key === "ArrowDown") j = Math.min(i + 1, props.users.length - 1);
    else if (e.key === "ArrowUp") j = Math.max(i - 1, 0);
    else if (e.key === "Enter" && selected && props.canWrite) setOpen({ kind: "edit", user: selected });
    else return;
    e.preventDefault();
    if (j >= 0) setSelectedId(props.users[j].id);
  };

  const done = (text: string) => () => {
    setOpen(null);
    shell.notify(text);
    void props.reload();
  };

  return (
    <>
      <div className="aw-bar" role="toolbar" aria-label="User actions">
        {props.canWrite && (
          <>
            <button type="button" className="btn btn-primary" onClick={() => setOpen({ kind: "new" })}>
              New user
            </button>
            <button type="button" className="btn" disabled={!selected} onClick={() => selected && setOpen({ kind: "edit", user: selected })}>
              Edit
            </button>
            <button type="button" className="btn" disabled={!selected} onClick={() => selected && setOpen({ kind: "reset", user: selected })}>
              Reset password
            </button>
          </>
        )}
        <span className="aw-bar-spacer" />
        <span className="muted">
          {props.users.length} {props.users.length === 1 ? "user" : "users"}
        </span>
        <button type="button" className="btn btn-quiet" onClick={() => void props.reload()} title="Refresh">
          <Icon name="refresh" size={14} /> Refresh
        </button>
      </div>
      <div className="aw-scroll">
        <table className="grid" tabIndex={0} onKeyDown={onKeyDown} aria-label="Users" data-testid="user-list">
          <thead>
            <tr>
              <th>Name</th>
              <th>User name</th>
              <th>Email</th>
              <th>Edition</th>
              <th>Access profiles</th>
              <th>Status</th>
              <th>Last sign-in</th>
            </tr>
          </thead>
          <tbody>
            {props.users.map((u) => (
              <tr
                key={u.id}
                aria-selected={u.id === selectedId}
                data-username={u.username}
                onClick={() => setSelectedId(u.id)}
                onDoubleClick={() => props.canWrite && setOpen({ kind: "edit", user: u })}
              >
                <td>{u.name}</td>
                <td className="mono">{u.username}</td>
                <td>{u.email ?? <span className="muted">—</span>}</td>
                <td>{u.edition === "viewer" ? EDITION_LABELS.viewer : EDITION_LABELS.full}</td>
                <td className="wrap">{roleNames(u.roles, props.roles)}</td>
                <td>
                  <span className={`dot${u.active ? "" : " dot-off"}`} />
                  {u.active ? "Active" : "Inactive"}
                  {u.mustChangePassword && <span className="tag tag-gap">temporary password</span>}
                </td>
                <td className="muted">{u.lastLoginAt ? shortTimestamp(u.lastLoginAt) : "Never"}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      {open?.kind === "new" && (
        <UserDialog
          user={null}
          roles={props.roles}
          onSaved={(id) => {
            setSelectedId(id);
            done("The user was created.")();
          }}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "edit" && <UserDialog user={open.user} roles={props.roles} onSaved={done("The user was saved.")} onClose={() => setOpen(null)} />}
      {open?.kind === "reset" && (
        <ResetPasswordDialog user={open.user} onDone={done(`${open.user.name} has a new temporary password.`)} onClose={() => setOpen(null)} />
      )}
    </>
  );
}
