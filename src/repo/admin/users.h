// User accounts: the records they travel in, the field rules, the list and
// directory reads, and the writes of user administration, the first
// Administrator and the password change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auth/session.h"
#include "repo/admin/reads.h"
#include "util/record.h"
#include "util/result.h"

namespace corvane {

class Connection;

// A user as an administrator types it. Read from an object (unknown keys
// ignored, email absent or null for none) or from an array of exactly the
// six fields in this order.
#define USER_INPUT_FIELDS(F)                          \
  F(std::string, name, "name", Required(120, "Name")) \
  F(std::string, username, "username", Id)            \
  F(std::optional<std::string>, email, "email", Id)   \
  F(CodeText<Edition>, edition, "edition", ByBody)    \
  F(bool, active, "active")                           \
  F(std::vector<std::string>, roles, "roles", Id)
struct UserInput {
  USER_INPUT_FIELDS(CVZ_REC_MEMBER)
};
template <>
struct Codec<UserInput> {
  static void write(Json& out, const UserInput& v);
  static std::optional<std::string> read(const JsonIn& in, UserInput& v);
  static std::string ts(TsEmitter& e);
};
CVZ_RECORD_FIELDS(UserInput, USER_INPUT_FIELDS)

// A user as the system shows it; never carries the hash or lock-out state. The
// directory of users leaves the edition blank.
#define USER_ROW_FIELDS(F)                            \
  F(int32_t, id, "id")                                \
  F(std::string, name, "name")                        \
  F(std::string, username, "username")                \
  F(std::optional<std::string>, email, "email")       \
  F(CodeText<Edition>, edition, "edition")            \
  F(bool, active, "active")                           \
  F(bool, must_change_password, "mustChangePassword") \
  F(std::vector<std::string>, roles, "roles")         \
  F(std::optional<std::string>, last_login_at, "lastLoginAt")
CVZ_RECORD(UserRow, USER_ROW_FIELDS)

// Every live user by name (byte order); needs read access to `users`.
Result<std::vector<UserRow>> list_user_rows(Connection& conn, const Session& s);
// Active users with id, name and user name only; needs write access to `projects`.
Result<std::vector<UserRow>> list_user_directory(Connection& conn, const Session& s);
std::optional<UserRow> find_user_row(const std::vector<UserRow>& rows, int32_t id);
// A UserRow as a generic object (keys sorted), for audit states.
JsonIn user_row_to_json(const UserRow& row);

// Field rules; each answers the cleaned value or its invalid error.
Result<std::string> check_user_name(std::string_view name);
Result<std::string> check_username(std::string_view username);
Result<std::optional<std::string>> check_user_email(const std::optional<std::string>& email);
Status check_edition(std::string_view edition);
Result<std::optional<int32_t>> role_id_by_key(Connection& conn, const std::string& key);
Result<std::vector<int32_t>> resolve_role_ids(Connection& conn, const std::vector<std::string>& keys);
// Live, active, full-edition holders of `admin` other than `user_id`.
Result<int64_t> count_other_full_admins(Connection& conn, int32_t user_id);

// Checks and writes one account with its role links; joins the caller's
// transaction and begins none.
Result<int32_t> insert_user(Connection& conn, const UserInput& input, std::string_view password,
                            bool must_change_password);

Result<int32_t> create_user(Connection& conn, const Session& s, const UserInput& input, std::string_view temp_password);
Status update_user(Connection& conn, const Session& s, int32_t id, const UserInput& input);
Status reset_user_password(Connection& conn, const Session& s, int32_t id, std::string_view temp_password);

// The first Administrator of a workspace without live users; owner of every
// project. Answers the new user's id.
Result<int32_t> setup_first_admin(Connection& conn, const std::string& name, const std::string& username,
                                  std::string_view password);

// The signed-in user replaces their own password.
Status change_password(Connection& conn, const Session& s, std::string_view current, std::string_view new_password);

}  // namespace corvane
