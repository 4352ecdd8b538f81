// Commands of users, roles, sessions and settings: they read their
// arguments, call one repository or login operation and shape the answer.
#include "auth/login.h"
#include "commands/bodies.h"
#include "repo/admin/roles.h"
#include "repo/admin/user_settings.h"
#include "repo/admin/users.h"
#include "util/sqlite.h"

namespace corvane {
namespace {

Result<Json> session_answer(AppState& state, const Session& s) {
  start_session(state, s.user_id);
  return to_json_value(s);
}

// ---- sessions ----

Result<Json> cmd_setup_first_admin(CommandContext& ctx) {
  const auto name = ctx.args.text("name");
  const auto username = ctx.args.text("username");
  const auto password = ctx.args.text("password");
  CVZ_TRY_ASSIGN(auto conn, workspace_connection(ctx.state));
  CVZ_TRY_ASSIGN(int32_t id, setup_first_admin(conn.get(), name, username, password));
  std::string error;
  auto session = load_session(conn.get(), id, &error);
  if (!session) return command_error_from_auth(AuthError::database(error));
  return session_answer(ctx.state, *session);
}

Result<Json> cmd_login(CommandContext& ctx) {
  const auto username = ctx.args.text("username");
  const auto password = ctx.args.text("password");
  CVZ_TRY_ASSIGN(auto conn, workspace_connection(ctx.state));
  Session session;
  if (auto e = verify_login(conn.get(), username, password, session)) return command_error_from_auth(*e);
  // A sign-in replaces whatever the slot held, locked or not.
  return session_answer(ctx.state, session);
}

Result<Json> cmd_unlock_session(CommandContext& ctx) {
  const auto password = ctx.args.text("password");
  auto user_id = read_session(ctx.state).user_id;
  if (!user_id) return CommandError::not_logged_in();
  CVZ_TRY_ASSIGN(auto conn, workspace_connection(ctx.state));
  {
    auto st = conn->query("SELECT username FROM users WHERE id = ?1", *user_id);
    if (!st.ok()) return std::move(st).error();
    CVZ_TRY_STATUS(st->expect_row());
  }
  Session session;
  if (auto e = verify_login_for_user(conn.get(), *user_id, password, session)) return command_error_from_auth(*e);
  return session_answer(ctx.state, session);
}

// The gate already answered null for a locked, empty or stale slot.
Result<Json> cmd_current_session(CommandContext& ctx) { return to_json_value(ctx.user()); }

Result<Json> cmd_change_password(CommandContext& ctx) {
  return null_or(change_password(ctx.db(), ctx.user(), ctx.args.text("current"), ctx.args.text("newPassword")));
}

// ---- users ----

Result<Json> cmd_list_users(CommandContext& ctx) {
  CVZ_TRY_ASSIGN(auto rows, list_user_rows(ctx.db(), ctx.user()));
  return to_json_value(rows);
}

Result<Json> cmd_user_directory(CommandContext& ctx) {
  CVZ_TRY_ASSIGN(auto rows, list_user_directory(ctx.db(), ctx.user()));
  return to_json_value(rows);
}

Result<Json> cmd_create_user(CommandContext& ctx) {
  CVZ_TRY_ASSIGN(int32_t id, create_user(ctx.db(), ctx.user(), ctx.args.record<UserInput>("input"),
                                         ctx.args.text("tempPassword")));
  return Json(id);
}

Result<Json> cmd_update_user(CommandContext& ctx) {
  return null_or(update_user(ctx.db(), ctx.user(), ctx.args.int32("id"), ctx.args.record<UserInput>("input")));
}

Result<Json> cmd_reset_user_password(CommandContext& ctx) {
  return null_or(reset_user_password(ctx.db(), ctx.user(), ctx.args.int32("id"), ctx.args.text("tempPassword")));
}

// ---- roles ----

Result<Json> cmd_list_roles(CommandContext& ctx) {
  CVZ_TRY_ASSIGN(auto roles, list_roles(ctx.db(), ctx.user()));
  return to_json_value(roles);
}

Result<Json> cmd_set_role_access(CommandContext& ctx) {
  return null_or(set_role_access(ctx.db(), ctx.user(), ctx.args.int32("roleId"), ctx.args.text("module"),
                                 ctx.args.record<Access>("access")));
}

// ---- settings ----

Result<Json> cmd_get_user_settings(CommandContext& ctx) {
  CVZ_TRY_ASSIGN(auto settings, get_user_settings(ctx.db(), ctx.user()));
  return to_json_value(settings);
}

Result<Json> cmd_set_user_setting(CommandContext& ctx) {
  return null_or(set_user_setting(ctx.db(), ctx.user(), ctx.args.text("key"), ctx.args.text("valueJson")));
}

}  // namespace

void install_user_bodies(std::vector<CommandSpec>& table) {
  set_body(table, "setup_first_admin", &cmd_setup_first_admin);
  set_body(table, "login", &cmd_login);
  set_body(table, "unlock_session", &cmd_unlock_session);
  set_body(table, "current_session", &cmd_current_session);
  set_body(table, "change_password", &cmd_change_password);
  set_body(table, "list_users", &cmd_list_users);
  set_body(table, "user_directory", &cmd_user_directory);
  set_body(table, "create_user", &cmd_create_user);
  set_body(table, "update_user", &cmd_update_user);
  set_body(table, "reset_user_password", &cmd_reset_user_password);
  set_body(table, "list_roles", &cmd_list_roles);
  set_body(table, "set_role_access", &cmd_set_role_access);
  set_body(table, "get_user_settings", &cmd_get_user_settings);
  set_body(table, "set_user_setting", &cmd_set_user_setting);
}

}  // namespace corvane
