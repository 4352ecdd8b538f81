#include "commands/command_error.h"

#include <sqlite3.h>

#include "auth/session.h"
#include "util/decimal.h"
#include "util/sqlite.h"

namespace corvane {

const char* error_kind_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Database: return "database";
    case ErrorKind::NotFound: return "notFound";
    case ErrorKind::Invalid: return "invalid";
    case ErrorKind::Forbidden: return "forbidden";
    case ErrorKind::NotLoggedIn: return "notLoggedIn";
    case ErrorKind::NoWorkspace: return "noWorkspace";
    case ErrorKind::Conflict: return "conflict";
  }
  return "database";
}

nlohmann::ordered_json command_error_to_json(const CommandError& e) {
  nlohmann::ordered_json j;
  j["kind"] = error_kind_name(e.kind);
  j["message"] = e.message;
  if (e.kind == ErrorKind::Conflict) j["currentVersion"] = e.current_version;
  return j;
}

std::string command_error_message(const CommandError& e) {
  if (e.kind == ErrorKind::NotLoggedIn) return "Please log in.";
  if (e.kind == ErrorKind::NoWorkspace) return "No workspace is open.";
  return e.message;
}

CommandError not_found_error(std::string text) { return CommandError::not_found(std::move(text)); }
CommandError invalid_input_error(std::string text) { return CommandError::invalid(std::move(text)); }

CommandError scaled_overflow_error(const Decimal& value) {
  return CommandError::invalid("value " + value.to_string() + " does not fit in a 64-bit scaled integer");
}

CommandError not_logged_in_error(const AuthError&) { return CommandError::not_logged_in(); }

CommandError command_error_from_sql(const SqlError& e) {
  if (e.kind == SqlError::Kind::NoRows) return CommandError::not_found("Not found.");
  if (e.kind == SqlError::Kind::Engine && e.code == SQLITE_CONSTRAINT &&
      e.message.find("UNIQUE") != std::string::npos) {
    if (e.message.find("projects.code") != std::string::npos)
      return CommandError::invalid("Another project already uses this code.");
    if (e.message.find("users.username") != std::string::npos)
      return CommandError::invalid("Another user already has this username.");
    return CommandError::invalid("This value is already in use.");
  }
  return CommandError::database(e.message);
}

CommandError command_error_from_pool(const std::string& last_error) {
  std::string m = "timed out waiting for connection";
  if (!last_error.empty()) m += ": " + last_error;
  return CommandError::database(std::move(m));
}

CommandError command_error_from_auth(const AuthError& e) {
  using K = AuthError::Kind;
  switch (e.kind) {
    case K::BadCredentials:
    case K::TooManyAttempts:
    case K::Disabled:
    case K::PasswordTooShort:
      return CommandError::invalid(describe_auth_error(e));
    case K::Forbidden:
    case K::ReadOnly:
    case K::NotMember:
      return CommandError::forbidden(describe_auth_error(e));
    case K::NotLoggedIn:
      return CommandError::not_logged_in();
    case K::Database:
      return CommandError::database(e.text);
  }
  return CommandError::database(e.text);
}

}  // namespace corvane
