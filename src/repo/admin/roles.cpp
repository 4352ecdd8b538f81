/*
 * Lists the access profiles with their access per window, and changes one role's access to one
 * window. Both entry points check the caller's right to the Users window before touching any role.
 * The change then runs inside with_workspace_write, where it reads the old state, writes one
 * role_modules row and records the audit event. No access is expressed by the absence of a row, in
 * reading as in writing.
 */
#include "repo/admin/roles.h"

#include "app/module_keys.h"
#include "repo/common/rows.h"
#include "repo/project_write.h"
#include "util/sqlite.h"

namespace corvane {

Result<std::vector<RoleRow>> list_roles(Connection& conn, const Session& s) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Users, Access::Read, false, 0));
  std::vector<RoleRow> roles;
  {
    auto st = conn.query("SELECT id, key, name FROM roles ORDER BY sort");
    if (!st.ok()) return std::move(st).error();
    CVZ_TRY_STATUS(for_each_row(*st, [&] {
      RoleRow r;
      r.id = st->int32(0);
      r.key = st->text(1);
      r.name = st->text(2);
      roles.push_back(std::move(r));
    }));
  }
  // Each role gets its own query by id, so a role without rows keeps an empty map and still
  // appears in the list.
  for (auto& role : roles) {
    auto st = conn.query("SELECT module, access FROM role_modules WHERE role_id = ?1", role.id);
    if (!st.ok()) return std::move(st).error();
    CVZ_TRY_STATUS(for_each_row(*st, [&] {
      // An access text the enum does not know is skipped just as None is, so callers must read a
      // window missing from the map as no access.
      auto access = enum_from_text<Access>(st->text_view(1));
      if (access && *access != Access::None) role.modules[st->text(0)] = *access;
    }));
  }
  return roles;
}

Status set_role_access(Connection& conn, const Session& s, int32_t role_id, const std::string& module, Access access) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Users, Access::Write, false, 0));
  const std::optional<WindowKey> window = enum_from_text<WindowKey>(module);
  if (!window) return CommandError::invalid("Unknown window.");

  // The change and its audit row commit together or not at all.
  return with_workspace_write(conn, [&]() -> Status {
    std::string key;
    {
      auto st = conn.query("SELECT key FROM roles WHERE id = ?1", role_id);
      if (!st.ok()) return std::move(st).error();
      auto has = st->step();
      if (!has.ok()) return std::move(has).error();
      if (!has.value()) return CommandError::not_found("Access profile not found.");
      key = st->text(0);
    }
    // Someone must always be able to reach this window to repair access.
    if (key == "admin" && *window == WindowKey::Users && access != Access::Write)
      return CommandError::invalid("The Administrator profile must keep access to Users & access profiles.");

    // Stays empty when the role has no row for this window; the audit state below then carries
    // null instead of an access text.
    std::optional<std::string> before_access;
    {
      auto st = conn.query("SELECT access FROM role_modules WHERE role_id = ?1 AND module = ?2", role_id, module);
      if (!st.ok()) return std::move(st).error();
      auto has = st->step();
      if (!has.ok()) return std::move(has).error();
      if (has.value()) before_access = st->text(0);
    }
    // None deletes the row rather than storing a text for it. A DELETE that matches nothing is no
    // error in SQL, so clearing an absent access goes on to the audit event too.
    if (access == Access::None) {
      CVZ_TRY_STATUS(conn.execute("DELETE FROM role_modules WHERE role_id = ?1 AND module = ?2", role_id, module));
    } else {
      // The upsert needs a unique constraint on (role_id, module); it keeps one row per pair
      // whether or not there was one before.
      CVZ_TRY_STATUS(
          conn.execute("INSERT INTO role_modules (role_id, module, access) VALUES (?1, ?2, ?3) "
                       "ON CONFLICT (role_id, module) DO UPDATE SET access = excluded.access",
                       role_id, module, enum_text(access)));
    }
    JsonIn before = {{"access", before_access ? JsonIn(*before_access) : JsonIn(nullptr)}, {"module", module}};
    JsonIn after = {{"access", enum_text(access)}, {"module", module}};
    return audit_event(conn, s.user_id, std::nullopt, "role", role_id, "set_access", before, after);
  });
}

}  // namespace corvane
