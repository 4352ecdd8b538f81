// Each access profile's access to each window, window by window down the
// stages. A change is saved at once and applies from the next command of
// every user holding the profile.
import { Fragment } from "react";
import { ACCESS_VALUES, listRoles, setRoleAccess, type Access, type RoleRow, type WindowKey } from "../../generated/bindings";
import { ACCESS_LABELS } from "../../lib/labels";
import { useSubmit } from "../../lib/useSubmit";
import { useShell } from "../../lib/shellApi";
import { Notices } from "../../lib/ui/Notices";

type Level = Access;

export function AccessGrid(props: { roles: RoleRow[]; canWrite: boolean; onRoles: (roles: RoleRow[]) => void }) {
  const shell = useShell();
  const { stages, modules } = shell.catalogue;
  const saving = useSubmit();

  const change = (role: RoleRow, module: WindowKey, access: Level) =>
    saving.run(async () => {
      try {
        await setRoleAccess({ roleId: role.id, module, access });
      } finally {
        // The grid shows what is stored, whether or not the change went through.
        props.onRoles(await listRoles());
      }
    });

  return (
    <>
      <div className="aw-bar">
        <span className="muted">
          {props.canWrite
            ? "Choose none, read or write for each access profile and window. Changes are saved at once."
            : "Each access profile's access to each window."}
        </span>
      </div>
      <Notices error={saving.error} errorId="grid-error" />
      <div className="aw-scroll">
        <table className="grid access-grid" data-testid="access-grid">
          <thead>
            <tr>
              <th>Window</th>
              {props.roles.map((r) => (
                <th key={r.id} className="access-role" title={r.name}>
                  {r.name}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {stages.map((s) => (
              <Fragment key={s.no}>
                <tr className="access-stage">
                  <td colSpan={props.roles.length + 1}>
                    {s.no} · {s.title}
                  </td>
                </tr>
                {modules
                  .filter((m) => m.stage === s.no)
                  .map((m) => (
                    <tr key={m.key} data-module={m.key}>
                      <td>
                        {m.title} <span className="mono muted">{m.alias}</span>
                      </td>
                      {props.roles.map((r) => {
                        const level: Level = r.modules[m.key] ?? "none";
                        return (
                          <td key={r.id} className="access-cell" data-role={r.key}>
                            {props.canWrite ? (
                              <select
                                className={`access-select lv-${level}`}
                                value={level}
                                disabled={saving.busy}
                                aria-label={`${r.name}: ${m.title}`}
                                onChange={(e) => void change(r, m.key, e.target.value as Level)}
                              >
                                {ACCESS_VALUES.map((l) => (
                                  <option key={l} value={l}>
                                    {ACCESS_LABELS[l]}
                                  </option>
                                ))}
                              </select>
                            ) : (
                              <span className={`access-text lv-${level}`}>{ACCESS_LABELS[level]}</span>
                            )}
                          </td>
                        );
                      })}
                    </tr>
                  ))}
              </Fragment>
            ))}
          </tbody>
        </table>
      </div>
    </>
  );
}
