/*
 * Keeps user accounts: it reads and lists them, checks their fields, and writes them with their
 * role links and audit events. Creating a user and setting up the first Administrator share
 * insert_user, which cleans and checks the input before its first INSERT and relies on the
 * caller's transaction. An update runs the same field rules itself, then guards the last active
 * full-edition Administrator under the write lock. Passwords reach the database only as hashes,
 * and must_change_password is set for temporary ones and cleared once the user picks their own.
 */
#include "repo/admin/users.h"

#include "auth/login.h"
#include "auth/password.h"
#include "repo/common/rows.h"
#include "repo/project_write.h"
#include "util/clock.h"
#include "util/json_text.h"
#include "util/record_length.h"
#include "util/sqlite.h"
#include "util/text.h"
#include "util/ulid.h"

namespace corvane {

// ---- UserInput codec ----

void Codec<UserInput>::write(Json& out, const UserInput& v) {
  out = Json::object();
  USER_INPUT_FIELDS(CVZ_REC_WRITE)
}

// Answers nothing on success and the error text on failure. Both accepted shapes, object and
// array, go through the same field list, so a new field has to be added in USER_INPUT_FIELDS only,
// plus the count below.
std::optional<std::string> Codec<UserInput>::read(const JsonIn& in, UserInput& v) {
  const bool array_form = in.is_array();
  if (!array_form && !in.is_object()) return "invalid type: " + json_type_name(in) + ", expected struct UserInput";
  // The array form carries every field, email included, and nothing more.
  if (array_form) {
    // The 6 is the number of entries in USER_INPUT_FIELDS and must change with it, or arrays of
    // the right length would be refused.
    if (auto e = record_detail::array_length_error(in.size(), 6, "UserInput")) return e;
  }
  size_t index = 0;
  USER_INPUT_FIELDS(CVZ_REC_READ)
  return std::nullopt;
}

std::string Codec<UserInput>::ts(TsEmitter& e) {
  // The empty element closes the list after the macro's trailing comma and is not a field, hence
  // the minus one: six fields make seven elements, and 7 - 1 = 6 are passed on.
  static constexpr record_detail::TsField kFields[] = {USER_INPUT_FIELDS(CVZ_REC_TS_FIELD){}};
  return record_detail::ts_interface(e, {"UserInput", kFields, std::size(kFields) - 1});
}

namespace {

// These texts repeat limits that the check functions below hold as plain numbers (120, 2 and 40),
// so a limit and its message must be changed together.
constexpr const char* kNameRule = "Name is required (120 characters at most).";
constexpr const char* kUsernameRule = "Username must be 2–40 characters: letters, digits, dot, dash or underscore.";
constexpr const char* kEmailRule = "Email address is not valid.";
constexpr const char* kEditionRule = "Edition must be full or viewer.";
constexpr const char* kNoRoles = "Choose at least one access profile.";
constexpr const char* kLastAdmin = "At least one active Administrator with the full edition is required.";
constexpr const char* kUserNotFound = "User not found.";

// Splits the list that group_concat builds and drops empty pieces. For "admin,viewer" the first
// comma is at 5, giving "admin"; start becomes 6, no comma is left, so the end 12 is used, giving
// "viewer"; start is then 13 and the loop ends.
std::vector<std::string> split_role_keys(std::string_view joined) {
  std::vector<std::string> keys;
  size_t start = 0;
  while (start <= joined.size()) {
    size_t comma = joined.find(',', start);
    if (comma == std::string_view::npos) comma = joined.size();
    if (comma > start) keys.emplace_back(joined.substr(start, comma - start));
    start = comma + 1;
  }
  return keys;
}

// Plain ASCII ranges, independent of the locale. A byte of a multi-byte UTF-8 character matches
// none of them, so accented letters are refused.
bool username_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
}

bool has_admin_role(const std::vector<std::string>& keys) {
  for (const auto& k : keys)
    if (k == "admin") return true;
  return false;
}

// Turns the error style of the auth code, an optional error beside an output argument, into a
// Result that CVZ_TRY_ASSIGN can pass on.
Result<std::string> hash_or_error(std::string_view password) {
  std::string hash;
  if (auto e = hash_password(password, hash)) return command_error_from_auth(*e);
  return hash;
}

}  // namespace

// ---- reads ----

Result<int32_t> count_users(Connection& conn) {
  // Users marked as deleted do not count, so a workspace holding only such rows is open to
  // setup_first_admin again.
  auto st = conn.query("SELECT COUNT(*) FROM users WHERE deleted_at IS NULL");
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_STATUS(st->expect_row());
  return st->checked_int32(0);
}

Result<std::vector<UserRow>> list_user_rows(Connection& conn, const Session& s) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Users, Access::Read, false, 0));
  // The role keys come from a subquery and not from a join, so a user with several roles is still
  // one row and a user with none is still listed. group_concat over no rows is NULL, which
  // COALESCE turns into text for split_role_keys.
  auto st = conn.query(
      "SELECT u.id, u.name, u.username, u.email, u.edition, u.active, u.must_change_password, u.last_login_at, "
      "COALESCE((SELECT group_concat(r.key, ',') FROM user_roles ur JOIN roles r ON r.id = ur.role_id "
      "WHERE ur.user_id = u.id), '') "
      "FROM users u WHERE u.deleted_at IS NULL ORDER BY u.name");
  if (!st.ok()) return std::move(st).error();
  std::vector<UserRow> rows;
  // The callback returns a Status so that a failed integer read can leave it through
  // CVZ_TRY_ASSIGN.
  CVZ_TRY_STATUS(for_each_row(*st, [&]() -> Status {
    UserRow r;
    CVZ_TRY_ASSIGN(r.id, st->checked_int32(0));
    r.name = st->text(1);
    r.username = st->text(2);
    r.email = st->opt_text(3);
    r.edition = st->text(4);
    int32_t active = 0, must_change = 0;
    CVZ_TRY_ASSIGN(active, st->checked_int32(5));
    CVZ_TRY_ASSIGN(must_change, st->checked_int32(6));
    r.active = active != 0;
    r.must_change_password = must_change != 0;
    r.last_login_at = st->opt_text(7);
    r.roles = split_role_keys(st->text_view(8));
    rows.push_back(std::move(r));
    return {};
  }));
  return rows;
}

// Gated by write access to Projects, not Users, so it reads only names and ids. The email, roles
// and last sign-in of these rows are simply not filled in: an empty role list here does not mean
// that the user has none.
Result<std::vector<UserRow>> list_user_directory(Connection& conn, const Session& s) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Projects, Access::Write, false, 0));
  auto st = conn.query("SELECT id, name, username FROM users WHERE deleted_at IS NULL AND active = 1 ORDER BY name");
  if (!st.ok()) return std::move(st).error();
  std::vector<UserRow> rows;
  CVZ_TRY_STATUS(for_each_row(*st, [&]() -> Status {
    UserRow r;
    CVZ_TRY_ASSIGN(r.id, st->checked_int32(0));
    r.name = st->text(1);
    r.username = st->text(2);
    r.active = true;  // the directory's fixed values for what it does not read
    rows.push_back(std::move(r));
    return {};
  }));
  return rows;
}

std::optional<UserRow> find_user_row(const std::vector<UserRow>& rows, int32_t id) {
  for (const auto& r : rows)
    if (r.id == id) return r;
  return std::nullopt;
}

// Goes through text because the record codec writes Json while the audit states are JsonIn.
JsonIn user_row_to_json(const UserRow& row) { return parse_json(dump_json(to_json_value(row))); }

// ---- field rules ----

Result<std::string> check_user_name(std::string_view name) {
  auto t = trim_ws(name);
  if (t.empty() || count_scalars(t) > 120) return CommandError::invalid(kNameRule);
  return std::string(t);
}

Result<std::string> check_username(std::string_view username) {
  auto t = trim_ws(username);
  // size() counts bytes, which equals characters for any name that passes the loop below, since
  // that admits ASCII only.
  if (t.size() < 2 || t.size() > 40) return CommandError::invalid(kUsernameRule);
  for (char c : t)
    if (!username_char(c)) return CommandError::invalid(kUsernameRule);
  return std::string(t);
}

// The outer Result tells valid from invalid, the inner optional tells an address from none. Absent
// and blank input both become none. The check is loose on purpose of form only: "a@b" passes,
// while "a b@c" fails on its inner space.
Result<std::optional<std::string>> check_user_email(const std::optional<std::string>& email) {
  if (!email) return std::optional<std::string>();
  auto t = trim_ws(*email);
  if (t.empty()) return std::optional<std::string>();
  if (t.find('@') == std::string_view::npos) return CommandError::invalid(kEmailRule);
  // Decoded to code points so that white space outside ASCII, which takes several bytes, is found
  // as well.
  for (char32_t c : decode_utf8(t))
    if (is_white_space(c)) return CommandError::invalid(kEmailRule);
  return std::optional<std::string>(std::string(t));
}

Status check_edition(std::string_view edition) {
  if (!enum_from_text<Edition>(edition)) return CommandError::invalid(kEditionRule);
  return {};
}

// Three outcomes to keep apart: an error when the query fails, an empty optional when no role has
// this key, and otherwise the id.
Result<std::optional<int32_t>> role_id_by_key(Connection& conn, const std::string& key) {
  auto st = conn.query("SELECT id FROM roles WHERE key = ?1", key);
  if (!st.ok()) return std::move(st).error();
  auto has = st->step();
  if (!has.ok()) return std::move(has).error();
  if (!has.value()) return std::optional<int32_t>();
  CVZ_TRY_ASSIGN(int32_t id, st->checked_int32(0));
  return std::optional<int32_t>(id);
}

// Ids come back in the order of the keys. The first unknown key fails the whole call, so a caller
// does not link just part of a request.
Result<std::vector<int32_t>> resolve_role_ids(Connection& conn, const std::vector<std::string>& keys) {
  if (keys.empty()) return CommandError::invalid(kNoRoles);
  std::vector<int32_t> ids;
  for (const auto& key : keys) {
    CVZ_TRY_ASSIGN(auto id, role_id_by_key(conn, key));
    if (!id) return CommandError::invalid("Unknown access profile: " + quoted_input(key));
    ids.push_back(*id);
  }
  return ids;
}

// Leaves out user_id so that the answer does not depend on what is about to happen to that user.
// With Administrators 1 and 2 it gives 1 for either; with only user 1 it gives 0 for user 1.
// EXISTS counts a holder once.
Result<int64_t> count_other_full_admins(Connection& conn, int32_t user_id) {
  auto st = conn.query(
      "SELECT COUNT(*) FROM users u WHERE u.deleted_at IS NULL AND u.active = 1 AND u.edition = 'full' "
      "AND u.id <> ?1 AND EXISTS (SELECT 1 FROM user_roles ur JOIN roles r ON r.id = ur.role_id "
      "WHERE ur.user_id = u.id AND r.key = 'admin')",
      user_id);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_STATUS(st->expect_row());
  return st->int64(0);
}

// ---- writes ----

namespace {
// Only adds links; a caller that replaces a user's roles has to delete the old ones first.
Status link_roles(Connection& conn, int32_t user_id, const std::vector<int32_t>& role_ids) {
  for (int32_t role_id : role_ids)
    CVZ_TRY_STATUS(conn.execute("INSERT INTO user_roles (user_id, role_id) VALUES (?1, ?2)", user_id, role_id));
  return {};
}
}  // namespace

// All checks, the hash and the role lookup come before the first INSERT, so refused input writes
// nothing. A failure while linking roles comes after the users row is written, which is why the
// caller must hold a transaction.
Result<int32_t> insert_user(Connection& conn, const UserInput& input, std::string_view password,
                            bool must_change_password) {
  CVZ_TRY_ASSIGN(auto username, check_username(input.username));
  CVZ_TRY_ASSIGN(auto name, check_user_name(input.name));
  CVZ_TRY_ASSIGN(auto email, check_user_email(input.email));
  CVZ_TRY_STATUS(check_edition(input.edition));
  CVZ_TRY_ASSIGN(auto hash, hash_or_error(password));
  CVZ_TRY_ASSIGN(auto role_ids, resolve_role_ids(conn, input.roles));
  const std::string now = now_timestamp();
  CVZ_TRY_STATUS(conn.execute(
      "INSERT INTO users (uuid, name, username, email, password_hash, edition, active, must_change_password, "
      "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9)",
      new_ulid(), name, username, email, hash, input.edition, input.active, must_change_password, now));
  // Read before link_roles, whose own inserts can change the last row id of the connection.
  const auto id = static_cast<int32_t>(conn.last_insert_rowid());
  CVZ_TRY_STATUS(link_roles(conn, id, role_ids));
  return id;
}

Result<int32_t> create_user(Connection& conn, const Session& s, const UserInput& input,
                            std::string_view temp_password) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Users, Access::Write, false, 0));
  return with_workspace_write(conn, [&]() -> Result<int32_t> {
    // The password was chosen by someone else, so the flag makes the account ask for a new one.
    // The audit state below leaves the password out.
    CVZ_TRY_ASSIGN(int32_t id, insert_user(conn, input, temp_password, true));
    JsonIn after = {{"edition", input.edition}, {"roles", input.roles}, {"username", input.username}};
    CVZ_TRY_STATUS(audit_event(conn, s.user_id, std::nullopt, "user", id, "create", std::nullopt, after));
    return id;
  });
}

Status update_user(Connection& conn, const Session& s, int32_t id, const UserInput& input) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Users, Access::Write, false, 0));
  CVZ_TRY_ASSIGN(auto name, check_user_name(input.name));
  CVZ_TRY_ASSIGN(auto username, check_username(input.username));
  CVZ_TRY_ASSIGN(auto email, check_user_email(input.email));
  CVZ_TRY_STATUS(check_edition(input.edition));
  CVZ_TRY_ASSIGN(auto role_ids, resolve_role_ids(conn, input.roles));

  // The Administrator count and the state before are read under the write
  // lock, so two updates cannot each leave the other as the last one.
  return with_workspace_write(conn, [&]() -> Status {
    // Judges the state after the update. Losing any one of the three, such as active turning false
    // while the edition stays full and the role stays admin, requires another full Administrator.
    // The count is taken for ordinary users too, and passes for them as long as one exists.
    const bool stays_full_admin = input.edition.value() == Edition::Full && input.active && has_admin_role(input.roles);
    if (!stays_full_admin) {
      CVZ_TRY_ASSIGN(int64_t others, count_other_full_admins(conn, id));
      if (others == 0) return CommandError::invalid(kLastAdmin);
    }
    // The list holds live users only, so an unknown or deleted id ends here as not found. The
    // UPDATE below relies on that, as it filters by id alone.
    CVZ_TRY_ASSIGN(auto rows, list_user_rows(conn, s));
    auto before = find_user_row(rows, id);
    if (!before) return CommandError::not_found(kUserNotFound);

    const std::string now = now_timestamp();
    CVZ_TRY_STATUS(conn.execute(
        "UPDATE users SET name = ?2, username = ?3, email = ?4, edition = ?5, active = ?6, updated_at = ?7 "
        "WHERE id = ?1",
        id, name, username, email, input.edition, input.active, now));
    // Replaces the whole set of links. The delete has to come first, or it would remove the new
    // links as well.
    CVZ_TRY_STATUS(conn.execute("DELETE FROM user_roles WHERE user_id = ?1", id));
    CVZ_TRY_STATUS(link_roles(conn, id, role_ids));
    JsonIn after = {{"active", input.active},
                    {"edition", input.edition},
                    {"name", name},
                    {"roles", input.roles},
                    {"username", username}};
    return audit_event(conn, s.user_id, std::nullopt, "user", id, "update", user_row_to_json(*before), after);
  });
}

Status reset_user_password(Connection& conn, const Session& s, int32_t id, std::string_view temp_password) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Users, Access::Write, false, 0));
  // Hashed before the transaction opens, so the write lock is not held during the computation.
  CVZ_TRY_ASSIGN(auto hash, hash_or_error(temp_password));
  const std::string now = now_timestamp();
  // The new password and its audit row stand or fall together.
  return with_workspace_write(conn, [&]() -> Status {
    // Also clears the failed attempts and the lock, so a locked-out user can sign in with the
    // temporary password, which they then have to change.
    CVZ_TRY_STATUS(conn.execute(
        "UPDATE users SET password_hash = ?2, must_change_password = 1, failed_attempts = 0, locked_until = NULL, "
        "updated_at = ?3 WHERE id = ?1 AND deleted_at IS NULL",
        id, hash, now));
    // Must directly follow the UPDATE, because the count belongs to the latest write and the audit
    // event would replace it. Zero means that no live user has this id.
    if (conn.changes() == 0) return CommandError::not_found(kUserNotFound);
    return audit_event(conn, s.user_id, std::nullopt, "user", id, "reset_password");
  });
}

Result<int32_t> setup_first_admin(Connection& conn, const std::string& name, const std::string& username,
                                  std::string_view password) {
  // The write lock from the start: two first-Administrator calls cannot
  // both see an empty workspace.
  return with_workspace_write(conn, [&]() -> Result<int32_t> {
    // There is no session to check here; this count is what keeps the call from adding an
    // Administrator to a workspace in use.
    CVZ_TRY_ASSIGN(int32_t existing, count_users(conn));
    if (existing > 0) return CommandError::forbidden("An Administrator already exists.");
    UserInput input;
    input.name = name;
    input.username = username;
    input.edition = Edition::Full;
    input.active = true;
    input.roles = {"admin"};
    // Goes through the same field rules as other accounts and needs a role with the key admin to
    // exist. The flag is false because this password is the user's own choice.
    CVZ_TRY_ASSIGN(int32_t id, insert_user(conn, input, password, false));
    // The new user is both the actor and the subject of the event, as nobody else is signed in
    // yet.
    CVZ_TRY_STATUS(audit_event(conn, id, std::nullopt, "user", id, "create_first_admin", std::nullopt,
                               JsonIn{{"username", username}}));
    // Adds one owner row per existing project, and none when there are no projects. OR IGNORE
    // passes over memberships that are already there.
    CVZ_TRY_STATUS(conn.execute(
        "INSERT OR IGNORE INTO project_members (project_id, user_id, role) SELECT id, ?1, 'owner' FROM projects", id));
    // The Administrator is signed in by this call: the sign-in is kept like
    // any other, so the users list does not show it as never signed in.
    if (auto e = stamp_sign_in(conn, id)) return command_error_from_auth(*e);
    return id;
  });
}

// Needs no module access, since it touches only the row of the session's own user. The current
// password is verified first, so the other messages are reached only by someone who knows it.
Status change_password(Connection& conn, const Session& s, std::string_view current, std::string_view new_password) {
  std::string stored;
  {
    auto st = conn.query("SELECT password_hash FROM users WHERE id = ?1", s.user_id);
    if (!st.ok()) return std::move(st).error();
    CVZ_TRY_STATUS(st->expect_row());
    stored = st->text(0);
  }
  if (!verify_password(current, stored)) return CommandError::invalid("The current password is not correct.");
  if (!password_long_enough(new_password))
    return command_error_from_auth(AuthError::of(AuthError::Kind::PasswordTooShort));
  // Comparing the plain texts is enough, because current has just been verified against the stored
  // hash.
  if (new_password == current) return CommandError::invalid("Choose a password different from the current one.");
  CVZ_TRY_ASSIGN(auto hash, hash_or_error(new_password));
  return with_workspace_write(conn, [&]() -> Status {
    // Clears the flag that create_user and reset_user_password set, in the same transaction as the
    // audit event.
    CVZ_TRY_STATUS(
        conn.execute("UPDATE users SET password_hash = ?2, must_change_password = 0, updated_at = ?3 WHERE id = ?1",
                     s.user_id, hash, now_timestamp()));
    return audit_event(conn, s.user_id, std::nullopt, "user", s.user_id, "change_password");
  });
}

}  // namespace corvane
