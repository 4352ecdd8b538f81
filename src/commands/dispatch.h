// dispatch_command: looks a command up, reads its arguments, passes the
// session gate and runs its body, answering through a responder exactly once.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "commands/command_table.h"

namespace corvane {

// The one answer every driver sends: {"ok": v}, {"error": e} or {"rejected": text}.
struct Envelope {
  enum class Kind { Ok, Error, Rejected };
  Kind kind = Kind::Ok;
  Json value;
  // A command's answer already written as JSON text; value is then unused.
  // Large answers go to the drivers this way without a document being built.
  std::optional<std::string> text = std::nullopt;
  Json to_json() const&;
  // Moves the value out, so a large answer is not copied on its way to the driver.
  Json to_json() &&;
  // The envelope's JSON text as the drivers send it: the same bytes as
  // to_json().dump(-1, ' ', false, Json::error_handler_t::replace).
  std::string to_text() &&;
};
using Responder = std::function<void(Envelope)>;

// False when the name is not in the table (the call is not answered; the
// driver rejects it with not_found_text).
bool dispatch_command(AppState& state, std::string_view name, const JsonIn& args, Responder respond);
std::string not_found_text(std::string_view name);

// Synchronous convenience for tests: waits for the answer, its value read
// back into a document.
Envelope call_command(AppState& state, std::string_view name, const JsonIn& args);
// The same for drivers: the envelope's text as it is sent.
std::string call_command_text(AppState& state, std::string_view name, const JsonIn& args);

// The session gate: a pooled connection and the rebuilt session.
struct GateResult {
  PooledConnection conn;
  Session session;
};
Result<GateResult> require_session(AppState& state);

// Waits for asynchronous commands still running (used at shut-down and in tests).
void wait_for_async_commands();

}  // namespace corvane
