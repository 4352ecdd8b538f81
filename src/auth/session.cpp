/*
 * Builds a Session from a user's account, roles and module rights, then answers permission
 * questions from it. Module levels, edition and the admin flag are a snapshot taken by
 * load_session, so a change to them counts only once a session is loaded again. Project membership
 * is instead queried at each check that needs it, except for admins. Refusals travel as AuthError
 * and become user-facing text or a CommandError at the edge.
 */
#include "auth/session.h"

#include "util/sqlite.h"
#include "util/text.h"

namespace corvane {

// Accepts either the plain name or an object with that name as its single key and null as its
// value: "read" and {"read": null} both give Read. The target is assigned only after the whole
// input has passed, so a failed read leaves it unchanged.
std::optional<std::string> Codec<Access>::read(const JsonIn& in, Access& a) {
  auto unknown = [](const std::string& s) {
    return "unknown variant `" + quoted_input(s) + "`, expected one of `none`, `read`, `write`";
  };
  if (in.is_object()) {
    if (in.size() != 1) return std::string("invalid type: map, expected map with a single key");
    auto it = in.begin();
    auto v = enum_from_text<Access>(it.key());
    if (!v) return unknown(it.key());
    if (!it.value().is_null()) return "invalid type: " + json_type_name(it.value()) + ", expected unit";
    a = *v;
    return std::nullopt;
  }
  if (!in.is_string()) return "invalid type: " + json_type_name(in) + ", expected `none`, `read` or `write`";
  const auto& s = in.get_ref<const std::string&>();
  auto v = enum_from_text<Access>(s);
  if (!v) return unknown(s);
  a = *v;
  return std::nullopt;
}

CommandError command_error_from_auth(const AuthError& e) {
  using K = AuthError::Kind;
  switch (e.kind) {
    case K::BadCredentials:
    case K::TooManyAttempts:
    case K::Disabled:
    case K::PasswordTooShort: return CommandError::invalid(describe_auth_error(e));
    case K::Forbidden:
    case K::ReadOnly:
    case K::NotMember: return CommandError::forbidden(describe_auth_error(e));
    case K::NotLoggedIn: return CommandError::not_logged_in();
    case K::Database: return CommandError::database(e.text);
  }
  // Reached only by a kind that no case above names.
  return CommandError::database(e.text);
}

std::string describe_auth_error(const AuthError& e) {
  using K = AuthError::Kind;
  switch (e.kind) {
    case K::BadCredentials: return "Incorrect username or password.";
    case K::TooManyAttempts:
      // A fresh lock of 300 seconds reads as 5 minutes; with 241 seconds left, lock_minutes_left
      // still gives (241 + 59) / 60 = 5.
      return "Too many failed attempts. Try again in " + std::to_string(e.minutes) + " minute(s).";
    case K::Disabled: return "This account is disabled.";
    case K::PasswordTooShort:
      return "Passwords must be at least " + std::to_string(kMinPasswordLength) + " characters.";
    case K::Forbidden: return "You do not have permission to do this.";
    case K::ReadOnly: return "This edition is read-only.";
    case K::NotMember: return "You are not a member of this project.";
    case K::NotLoggedIn: return "Please log in.";
    case K::Database: return e.text;
  }
  return e.text;
}

// Runs three separate queries and opens no transaction, so a caller that needs them to agree must
// hold one, as record_success does. On failure the result is nullopt, and the message is stored
// only when the error pointer is not null.
std::optional<Session> load_session(Connection& conn, int32_t user_id, std::string* error) {
  auto fail = [&](const CommandError& e) -> std::optional<Session> {
    if (error) *error = e.message;
    return std::nullopt;
  };
  Session s;
  s.user_id = user_id;
  {
    auto st = conn.query(
        "SELECT username, name, edition, must_change_password FROM users "
        "WHERE id = ?1 AND deleted_at IS NULL",
        user_id);
    if (!st.ok()) return fail(st.error());
    auto row = st->step();
    if (!row.ok()) return fail(row.error());
    // The row vanished since the gate's active test: the database layer's
    // own words for an empty result, not the "Not found." of commands.
    if (!row.value()) {
      if (error) *error = SqlError::no_rows().message;
      return std::nullopt;
    }
    s.username = st->text(0);
    s.name = st->text(1);
    s.edition = enum_from_text<Edition>(st->text_view(2)).value_or(Edition::Full);
    s.must_change_password = st->int64(3) != 0;
  }
  {
    auto st = conn.query(
        "SELECT r.key FROM roles r JOIN user_roles ur ON ur.role_id = r.id "
        "WHERE ur.user_id = ?1 ORDER BY r.sort",
        user_id);
    if (!st.ok()) return fail(st.error());
    for (;;) {
      auto row = st->step();
      if (!row.ok()) return fail(row.error());
      if (!row.value()) break;
      s.roles.push_back(st->text(0));
      // The flag comes solely from a role with this key. It waives project membership but not the
      // module check, so an admin still needs module rights from role_modules.
      if (s.roles.back() == "admin") s.is_admin = true;
    }
  }
  {
    auto st = conn.query(
        "SELECT rm.module, rm.access FROM role_modules rm "
        "JOIN user_roles ur ON ur.role_id = rm.role_id WHERE ur.user_id = ?1",
        user_id);
    if (!st.ok()) return fail(st.error());
    for (;;) {
      auto row = st->step();
      if (!row.ok()) return fail(row.error());
      if (!row.value()) break;
      const Access a = enum_from_text<Access>(st->text_view(1)).value_or(Access::None);
      // Unreadable access text counts as None, and None is never stored: a module in the map
      // always carries a real right.
      if (a == Access::None) continue;
      auto [it, inserted] = s.modules.emplace(st->text(0), a);
      // With several roles the strongest right wins, whatever the row order: Read from one role
      // and Write from another leave Write. The comparison depends on Access being declared from
      // weakest to strongest.
      if (!inserted && a > it->second) it->second = a;
    }
  }
  return s;
}

Result<bool> is_project_member(Connection& conn, const Session& s, int32_t project_id) {
  // Admins pass without a query, so true here does not prove that the project exists.
  if (s.is_admin) return true;
  auto st =
      conn.query("SELECT COUNT(*) FROM project_members WHERE project_id = ?1 AND user_id = ?2", project_id, s.user_id);
  if (!st.ok()) return CommandError::database(st.error().message);
  auto row = st->step();
  if (!row.ok()) return CommandError::database(row.error().message);
  return row.value() && st->int64(0) > 0;
}

namespace {
std::optional<AuthError> membership(Connection& conn, const Session& s, int32_t project_id) {
  auto member = is_project_member(conn, s, project_id);
  if (!member.ok()) return AuthError::database(member.error().message);
  if (!member.value()) return AuthError::of(AuthError::Kind::NotMember);
  return std::nullopt;
}
}  // namespace

// Checks run from the session outwards: module right, then edition, then the membership query, and
// the first refusal is the one reported. A Viewer holding Write on a module gets ReadOnly when
// asking for Write, yet passes the first two checks for Read. The project id matters only when
// membership is required.
std::optional<AuthError> check_module_access(Connection& conn, const Session& s, WindowKey module, Access required,
                                             bool membership_required, int32_t project_id) {
  auto it = s.modules.find(std::string(enum_text(module)));
  // A module missing from the map is refused even when the required level is None.
  if (it == s.modules.end() || it->second < required) return AuthError::of(AuthError::Kind::Forbidden);
  if (required == Access::Write && s.edition == Edition::Viewer) return AuthError::of(AuthError::Kind::ReadOnly);
  if (membership_required) return membership(conn, s, project_id);
  return std::nullopt;
}

Status require_module_access(Connection& conn, const Session& s, WindowKey module, Access required,
                             bool membership_required, int32_t project_id) {
  if (auto e = check_module_access(conn, s, module, required, membership_required, project_id))
    return command_error_from_auth(*e);
  return {};
}

}  // namespace corvane
