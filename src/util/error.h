// CommandError: the one error every operation returns, from the SQLite
// wrapper up to the command bodies. Layers below the commands build it from
// their own failures; the commands give it its wire form.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace corvane {

// Issued: a write would change what an application already sent out values,
// and its caller did not confirm it.
enum class ErrorKind { Database, NotFound, Invalid, Forbidden, NotLoggedIn, NoWorkspace, Conflict, Issued };

struct CommandError {
  ErrorKind kind = ErrorKind::Database;
  std::string message;
  int32_t current_version = 0;  // only meaningful for Conflict
  // For Issued: what the question before a confirmed retry shows, as the
  // JSON text of its record; sent beside the message.
  std::string details{};

  static CommandError database(std::string m) { return {ErrorKind::Database, std::move(m), 0}; }
  static CommandError not_found(std::string m) { return {ErrorKind::NotFound, std::move(m), 0}; }
  static CommandError invalid(std::string m) { return {ErrorKind::Invalid, std::move(m), 0}; }
  static CommandError forbidden(std::string m) { return {ErrorKind::Forbidden, std::move(m), 0}; }
  static CommandError not_logged_in() { return {ErrorKind::NotLoggedIn, "Please log in.", 0}; }
  static CommandError no_workspace() { return {ErrorKind::NoWorkspace, "No workspace is open.", 0}; }
  static CommandError conflict(int32_t current) {
    return {ErrorKind::Conflict, "Someone saved a newer copy of this project.", current};
  }
  static CommandError issued(std::string m, std::string details) {
    return {ErrorKind::Issued, std::move(m), 0, std::move(details)};
  }
  bool operator==(const CommandError&) const = default;
};

// The one-line text shown for an error; the session and workspace errors have
// fixed texts whatever the message says.
std::string command_error_message(const CommandError& e);

}  // namespace corvane
