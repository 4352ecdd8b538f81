// Commands of users, roles, sessions and settings: they read their
// arguments, call one repository or login operation and shape the answer.
#include "app/workspace.h"
#include "auth/login.h"
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/admin/roles.h"
#include "repo/admin/user_settings.h"
#include "repo/admin/users.h"
#include "util/sqlite.h"

namespace corvane {

#define SETUP_FIRST_ADMIN_ARGS(F)          \
  F(std::string, name, "name", Name)       \
  F(std::string, username, "username", Id) \
  F(std::string, password, "password", Secret)
CVZ_ARGS(SetupFirstAdminArgs, SETUP_FIRST_ADMIN_ARGS)

#define LOGIN_ARGS(F)                      \
  F(std::string, username, "username", Id) \
  F(std::string, password, "password", Secret)
CVZ_ARGS(LoginArgs, LOGIN_ARGS)

#define UNLOCK_SESSION_ARGS(F) F(std::string, password, "password", Secret)
CVZ_ARGS(UnlockSessionArgs, UNLOCK_SESSION_ARGS)

#define CHANGE_PASSWORD_ARGS(F)              \
  F(std::string, current, "current", Secret) \
  F(std::string, new_password, "newPassword", Secret)
CVZ_ARGS(ChangePasswordArgs, CHANGE_PASSWORD_ARGS)

// A setting's name and value keep the bounds in bytes of its command, in
// their own words; these bounds only keep what no setting could be out.
#define SET_USER_SETTING_ARGS(F)     \
  F(std::string, key, "key", AsSent) \
  F(std::string, value_json, "valueJson", Note(200000))
CVZ_ARGS(SetUserSettingArgs, SET_USER_SETTING_ARGS)

#define CREATE_USER_ARGS(F)    \
  F(UserInput, input, "input") \
  F(std::string, temp_password, "tempPassword", Secret)
CVZ_ARGS(CreateUserArgs, CREATE_USER_ARGS)

#define UPDATE_USER_ARGS(F) \
  F(int32_t, id, "id")      \
  F(UserInput, input, "input")
CVZ_ARGS(UpdateUserArgs, UPDATE_USER_ARGS)

#define RESET_USER_PASSWORD_ARGS(F) \
  F(int32_t, id, "id")              \
  F(std::string, temp_password, "tempPassword", Secret)
CVZ_ARGS(ResetUserPasswordArgs, RESET_USER_PASSWORD_ARGS)

#define SET_ROLE_ACCESS_ARGS(F)                    \
  F(int32_t, role_id, "roleId")                    \
  F(CodeText<WindowKey>, module, "module", ByBody) \
  F(Access, access, "access")
CVZ_ARGS(SetRoleAccessArgs, SET_ROLE_ACCESS_ARGS)

namespace {

Result<Session> session_answer(AppState& state, Session s, SessionIdentity identity) {
  start_session(state, s.user_id, std::move(identity));
  return s;
}

// `restored`: the first sign-in after another program's restore, told so.
Result<SignIn> sign_in_answer(AppState& state, Session s, SessionIdentity identity, bool restored) {
  start_session(state, s.user_id, std::move(identity));
  SignIn out;
#define CVZ_SIGN_IN_COPY(type, name, key, ...) out.name = std::move(s.name);
  SESSION_FIELDS(CVZ_SIGN_IN_COPY)
#undef CVZ_SIGN_IN_COPY
  if (restored) out.notice = kWorkspaceRestored;
  return out;
}

// ---- sessions ----

Result<Session> cmd_setup_first_admin(CommandContext& ctx, const SetupFirstAdminArgs& a) {
  CVZ_TRY_ASSIGN(auto conn, workspace_connection(ctx.state));
  CVZ_TRY_ASSIGN(int32_t id, setup_first_admin(conn.get(), a.name, a.username, a.password));
  std::string error;
  auto session = load_session(conn.get(), id, &error);
  if (!session) return command_error_from_auth(AuthError::database(error));
  CVZ_TRY_ASSIGN(SessionIdentity identity, read_session_identity(conn.get(), id));
  return session_answer(ctx.state, *session, std::move(identity));
}

// Another program's restore, news to this one, is told on the sign-in itself,
// which then goes ahead in the restored state. A restore that commits while
// the password is checked is seen in the stamp the sign-in's own write
// transaction read, and noted here before the new session starts.
Result<SignIn> cmd_login(CommandContext& ctx, const LoginArgs& a) {
  ConnectionNote note;
  CVZ_TRY_ASSIGN(auto conn, workspace_connection(ctx.state, &note));
  Session session;
  SessionIdentity identity;
  if (auto e = verify_login(conn.get(), a.username, a.password, session, identity)) return command_error_from_auth(*e);
  bool restored = note.restored;
  if (identity.restore_stamp != note.restore_stamp)
    restored = take_note_of_restore(ctx.state, conn.get(), identity.restore_stamp) || restored;
  // A sign-in replaces whatever the slot held, locked or not.
  return sign_in_answer(ctx.state, session, identity, restored);
}

// The password of the user the slot is for, found by uuid: after another
// program's restore the id may be someone else's, and the same person in the
// restored state is signed in.
Result<SignIn> cmd_unlock_session(CommandContext& ctx, const UnlockSessionArgs& a) {
  const SessionSlot slot = read_session(ctx.state);
  if (!slot.user_id) return CommandError::not_logged_in();
  ConnectionNote note;
  CVZ_TRY_ASSIGN(auto conn, workspace_connection(ctx.state, &note));
  const bool restored_before = note.restored || note.restore_stamp != slot.identity.restore_stamp;
  Session session;
  SessionIdentity identity;
  if (auto e = verify_login_for_uuid(conn.get(), slot.identity.user_uuid, a.password, session, identity)) {
    if (e->kind != AuthError::Kind::NotLoggedIn) return command_error_from_auth(*e);
    // The account is not in the workspace as it is now: a restore took it
    // away, whether this program had seen the restore or not.
    int32_t stamp = note.restore_stamp;
    if (restored_before || (!read_restore_stamp(conn.get(), stamp) && stamp != slot.identity.restore_stamp))
      return workspace_restored_error();
    // Removed here: gone for good is not found, removed by a flag is a
    // sign-in of an account that cannot sign in.
    CVZ_TRY_ASSIGN(Statement st, conn->query("SELECT 1 FROM users WHERE id = ?1", *slot.user_id));
    CVZ_TRY_STATUS(st.expect_row());
    return command_error_from_auth(AuthError::of(AuthError::Kind::BadCredentials));
  }
  if (identity.restore_stamp != note.restore_stamp)
    (void)take_note_of_restore(ctx.state, conn.get(), identity.restore_stamp);
  return sign_in_answer(ctx.state, session, identity,
                        restored_before || identity.restore_stamp != slot.identity.restore_stamp);
}

// The gate already answered null for a locked, empty or stale slot.
Result<std::optional<Session>> cmd_current_session(CommandContext& ctx, const NoArgs&) {
  return std::optional<Session>(ctx.user());
}

Status cmd_change_password(CommandContext& ctx, const ChangePasswordArgs& a) {
  return change_password(ctx.db(), ctx.user(), a.current, a.new_password);
}

// ---- users ----

Result<std::vector<UserRow>> cmd_list_users(CommandContext& ctx, const NoArgs&) {
  CVZ_TRY_ASSIGN(auto rows, list_user_rows(ctx.db(), ctx.user()));
  return rows;
}

Result<std::vector<UserRow>> cmd_user_directory(CommandContext& ctx, const NoArgs&) {
  CVZ_TRY_ASSIGN(auto rows, list_user_directory(ctx.db(), ctx.user()));
  return rows;
}

Result<int32_t> cmd_create_user(CommandContext& ctx, const CreateUserArgs& a) {
  CVZ_TRY_ASSIGN(int32_t id, create_user(ctx.db(), ctx.user(), a.input, a.temp_password));
  return id;
}

Status cmd_update_user(CommandContext& ctx, const UpdateUserArgs& a) {
  return update_user(ctx.db(), ctx.user(), a.id, a.input);
}

Status cmd_reset_user_password(CommandContext& ctx, const ResetUserPasswordArgs& a) {
  return reset_user_password(ctx.db(), ctx.user(), a.id, a.temp_password);
}

// ---- roles ----

Result<std::vector<RoleRow>> cmd_list_roles(CommandContext& ctx, const NoArgs&) {
  CVZ_TRY_ASSIGN(auto roles, list_roles(ctx.db(), ctx.user()));
  return roles;
}

Status cmd_set_role_access(CommandContext& ctx, const SetRoleAccessArgs& a) {
  return set_role_access(ctx.db(), ctx.user(), a.role_id, a.module, a.access);
}

// ---- settings ----

Result<std::map<std::string, std::string>> cmd_get_user_settings(CommandContext& ctx, const NoArgs&) {
  CVZ_TRY_ASSIGN(auto settings, get_user_settings(ctx.db(), ctx.user()));
  return settings;
}

Status cmd_set_user_setting(CommandContext& ctx, const SetUserSettingArgs& a) {
  return set_user_setting(ctx.db(), ctx.user(), a.key, a.value_json);
}

}  // namespace

void add_admin_user_commands(std::vector<CommandSpec>& t) {
  t.push_back(command<&cmd_setup_first_admin>(
      "setup_first_admin", Gate::None,
      "Creates the first Administrator while the workspace has no user, makes it an owner of every project and signs "
      "it in (no session gate; fails with \"An Administrator already exists.\" once a user exists)."));
  t.push_back(command<&cmd_login>("login", Gate::None,
                                  "Checks the user name and password with the lock-out rules and signs the user in (no "
                                  "session gate; needs an open workspace)."));
  t.push_back(command<&cmd_unlock_session>("unlock_session", Gate::None,
                                           "Checks the signed-in user's password and clears the locked flag (no "
                                           "session gate; needs a user in the session slot)."));
  t.push_back(
      command<&cmd_current_session>(
          "current_session", Gate::SessionOrNull,
          "The signed-in user's Session, rebuilt from the database by the session gate; when the gate fails with "
          "notLoggedIn or noWorkspace the result is null instead of an error.")
          .reading());
  t.push_back(command<&cmd_change_password>(
      "change_password", Gate::Session,
      "Checks the current password, stores the new one and clears the must-change flag."));
  t.push_back(command<&cmd_get_user_settings>("get_user_settings", Gate::Session,
                                              "All settings of the signed-in user from user_settings.")
                  .reading());
  t.push_back(command<&cmd_set_user_setting>("set_user_setting", Gate::Session,
                                             "Stores one setting of the signed-in user (valueJson is JSON text)."));
  t.push_back(command<&cmd_list_users>("list_users", Gate::Session, "The users of the workspace.").reading());
  t.push_back(command<&cmd_create_user>("create_user", Gate::Session,
                                        "Creates a user from a UserInput with a temporary password."));
  t.push_back(command<&cmd_update_user>("update_user", Gate::Session, "Changes a user from a UserInput."));
  t.push_back(
      command<&cmd_reset_user_password>("reset_user_password", Gate::Session,
                                        "Gives a user a temporary password that must be changed at the next sign-in."));
  t.push_back(
      command<&cmd_list_roles>("list_roles", Gate::Session, "The roles with their access per window.").reading());
  t.push_back(command<&cmd_set_role_access>("set_role_access", Gate::Session,
                                            "Sets one role's access (none, read or write) to one window."));
  t.push_back(
      command<&cmd_user_directory>("user_directory", Gate::Session, "The active users, for pickers.").reading());
}

}  // namespace corvane
