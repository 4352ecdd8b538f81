// CommandError: the one error every command returns, its JSON form, its
// one-line text and the conversions from the layers below.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace corvane {

class Decimal;
struct SqlError;
struct AuthError;

enum class ErrorKind { Database, NotFound, Invalid, Forbidden, NotLoggedIn, NoWorkspace, Conflict };

struct CommandError {
  ErrorKind kind = ErrorKind::Database;
  std::string message;
  int32_t current_version = 0;  // only meaningful for Conflict

  static CommandError database(std::string m) { return {ErrorKind::Database, std::move(m), 0}; }
  static CommandError not_found(std::string m) { return {ErrorKind::NotFound, std::move(m), 0}; }
  static CommandError invalid(std::string m) { return {ErrorKind::Invalid, std::move(m), 0}; }
  static CommandError forbidden(std::string m) { return {ErrorKind::Forbidden, std::move(m), 0}; }
  static CommandError not_logged_in() { return {ErrorKind::NotLoggedIn, "Please log in.", 0}; }
  static CommandError no_workspace() { return {ErrorKind::NoWorkspace, "No workspace is open.", 0}; }
  static CommandError conflict(int32_t current) {
    return {ErrorKind::Conflict, "Someone saved a newer copy of this project.", current};
  }
  bool operator==(const CommandError&) const = default;
};

const char* error_kind_name(ErrorKind kind);
nlohmann::ordered_json command_error_to_json(const CommandError& e);
std::string command_error_message(const CommandError& e);

CommandError not_found_error(std::string text);
CommandError invalid_input_error(std::string text);
CommandError scaled_overflow_error(const Decimal& value);
CommandError not_logged_in_error(const AuthError& discarded);

CommandError command_error_from_sql(const SqlError& e);
// `last_error` is the pool's last connect failure, empty when it kept none.
CommandError command_error_from_pool(const std::string& last_error);
CommandError command_error_from_auth(const AuthError& e);

// Thrown by Decimal arithmetic on overflow and caught at the command boundary.
struct CommandFailure {
  CommandError error;
};

}  // namespace corvane
