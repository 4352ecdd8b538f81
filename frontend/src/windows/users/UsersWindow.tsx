// Users & access profiles: the workspace's users, and what each access
// profile may do in each window.
import { useCallback, useEffect, useState } from "react";
import { listRoles, listUsers, type RoleRow, type UserRow } from "../../generated/bindings";
import { errorMessage } from "../../lib/errors";
import { Icon } from "../../lib/ui/icons";
import { useOnReturn, useShell, type WindowProps } from "../../lib/shellApi";
import { shortTimestamp } from "../../lib/format";
import { AccessGrid } from "./AccessGrid";
import { ResetPasswordDialog, UserDialog } from "./UserDialog";
import { roleNames } from "./userForm";
import { EDITION_LABELS } from "../../lib/labels";
import { Notices } from "../../lib/ui/Notices";
import { WindowFrame, WindowTabs, useWindowTab, type WindowTab } from "../../lib/ui/WindowFrame";
import { listKeyHandler } from "../../lib/listKeys";
import { Toolbar } from "../../lib/ui/Toolbar";

type Tab = "users" | "profiles";
const TABS: WindowTab<Tab>[] = [
  { key: "users", title: "Users" },
  { key: "profiles", title: "Access profiles" },
];

export function UsersWindow(props: WindowProps) {
  const shell = useShell();
  const canWrite = shell.canWrite("users");
  const [tab, setTab] = useWindowTab(TABS, props.intent);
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
  useOnReturn(() => void reload());

  return (
    <WindowFrame testId="users-window">
      <WindowTabs tabs={TABS} tab={tab} onTab={setTab} />
      <Notices error={error} errorId="window-error" />
      {users && roles && tab === "users" && <UserList users={users} roles={roles} canWrite={canWrite} reload={reload} />}
      {roles && tab === "profiles" && <AccessGrid roles={roles} canWrite={canWrite} onRoles={setRoles} />}
    </WindowFrame>
  );
}

function UserList(props: { users: UserRow[]; roles: RoleRow[]; canWrite: boolean; reload: () => Promise<void> }) {
  const shell = useShell();
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const [open, setOpen] = useState<{ kind: "new" } | { kind: "edit"; user: UserRow } | { kind: "reset"; user: UserRow } | null>(null);
  const selected = props.users.find((u) => u.id === selectedId) ?? null;

  const onKeyDown = listKeyHandler(
    props.users,
    props.users.findIndex((u) => u.id === selectedId),
    (u) => setSelectedId(u.id),
    props.canWrite ? { enter: (user) => setOpen({ kind: "edit", user }) } : {},
  );

  const done = (text: string) => () => {
    setOpen(null);
    shell.notify(text);
    void props.reload();
  };

  return (
    <>
      <Toolbar
        label="User actions"
        items={
          props.canWrite
            ? [
                { label: "New user", tone: "primary", action: () => setOpen({ kind: "new" }) },
                { label: "Edit", disabled: !selected, action: () => selected && setOpen({ kind: "edit", user: selected }) },
                { label: "Reset password", disabled: !selected, action: () => selected && setOpen({ kind: "reset", user: selected }) },
              ]
            : []
        }
        end={
          <>
            <span className="muted">
              {props.users.length} {props.users.length === 1 ? "user" : "users"}
            </span>
            <button type="button" className="btn btn-quiet" onClick={() => void props.reload()} title="Refresh">
              <Icon name="refresh" size={14} /> Refresh
            </button>
          </>
        }
      />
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
