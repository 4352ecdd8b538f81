// The logged-in user with their effective access, rebuilt from the database
// for every command, and the error of logins, passwords and access checks.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/module_keys.h"
#include "util/enum_codec.h"
#include "util/record.h"
#include "util/result.h"

namespace corvane {

class Connection;

#define EDITION_VALUES(V) \
  V(Full, "full")         \
  V(Viewer, "viewer")
CVZ_ENUM(Edition, EDITION_VALUES)

#define ACCESS_VALUES(V) \
  V(None, "none")        \
  V(Read, "read")        \
  V(Write, "write")
CVZ_ENUM_TEXTS(Access, ACCESS_VALUES)

// The level comes as its text, or as an object with the level as its single
// member valued null ({"read": null}), the form some callers send for a unit
// variant.
template <>
struct Codec<Access> : EnumCodec<Access> {
  static std::optional<std::string> read(const JsonIn& in, Access& a);
};

#define SESSION_FIELDS(F)                             \
  F(int32_t, user_id, "userId")                       \
  F(std::string, username, "username")                \
  F(std::string, name, "name")                        \
  F(Edition, edition, "edition")                      \
  F(bool, is_admin, "isAdmin")                        \
  F(std::vector<std::string>, roles, "roles")         \
  F(bool, must_change_password, "mustChangePassword") \
  F(SESSION_MODULES_T, modules, "modules")
using SESSION_MODULES_T = std::map<std::string, Access>;
CVZ_RECORD(Session, SESSION_FIELDS)

// The answer of a sign-in (a login, an unlock): the session, and `notice`
// when the sign-in was the first this program made after another program
// restored the workspace, which replaced what the user had open here.
#define SIGN_IN_FIELDS(F) \
  SESSION_FIELDS(F)       \
  F(std::optional<std::string>, notice, "notice")
CVZ_RECORD(SignIn, SIGN_IN_FIELDS)

struct AuthError {
  enum class Kind {
    BadCredentials,
    TooManyAttempts,
    Disabled,
    PasswordTooShort,
    Forbidden,
    ReadOnly,
    NotMember,
    NotLoggedIn,
    Database
  };
  Kind kind = Kind::NotLoggedIn;
  int64_t minutes = 0;  // TooManyAttempts
  std::string text;     // Database

  static AuthError of(Kind k) { return {k, 0, {}}; }
  static AuthError database(std::string t) { return {Kind::Database, 0, std::move(t)}; }
  static AuthError too_many_attempts(int64_t m) { return {Kind::TooManyAttempts, m, {}}; }
};

inline constexpr int kMinPasswordLength = 10;
std::string describe_auth_error(const AuthError& e);
// Refused credentials and short passwords are the user's input, missing
// rights are forbidden, a lost session asks to log in again.
CommandError command_error_from_auth(const AuthError& e);

// Rebuilds a user's session; any failure means "Please log in." to callers.
std::optional<Session> load_session(Connection& conn, int32_t user_id, std::string* error = nullptr);

// Access check made before a repository reads or writes; nullopt means allowed.
std::optional<AuthError> check_module_access(Connection& conn, const Session& s, WindowKey module, Access required,
                                             bool membership_required, int32_t project_id);
// Administrators are members of every project; others need a row in
// project_members. A database failure comes back as a database error.
Result<bool> is_project_member(Connection& conn, const Session& s, int32_t project_id);
Status require_module_access(Connection& conn, const Session& s, WindowKey module, Access required,
                             bool membership_required, int32_t project_id);

}  // namespace corvane
