// dispatch_command: looks a command up, reads its arguments, passes the
// session gate and runs its body, answering through a responder exactly once.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "commands/command_table.h"
#include "util/json_input.h"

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
// The same for arguments read from text by parse_json_input: a key that an
// object of the arguments gave twice (`repeated`, its path starting inside
// the arguments) refuses the call with the argument error of the argument it
// lies in, "duplicate field `key`", before anything is read.
// `form` is how the answer's text is written (rows where the driver's caller
// asked for them).
bool dispatch_command(AppState& state, std::string_view name, const JsonIn& args,
                      const std::optional<RepeatedKey>& repeated, Responder respond, TextForm form = TextForm::Objects);
std::string not_found_text(std::string_view name);

// Synchronous convenience for tests: waits for the answer, its value read
// back into a document.
Envelope call_command(AppState& state, std::string_view name, const JsonIn& args);
// The same for drivers: the envelope's text as it is sent.
std::string call_command_text(AppState& state, std::string_view name, const JsonIn& args);
// The same with the arguments as JSON text (empty meaning none): text that is
// not JSON, or nested too deeply, is rejected before the command is looked
// at; a repeated key as above.
Envelope call_command_from_text(AppState& state, std::string_view name, std::string_view args_text,
                                TextForm form = TextForm::Objects);

// The session gate: a pooled connection and the rebuilt session.
struct GateResult {
  PooledConnection conn;
  Session session;
};
Result<GateResult> require_session(AppState& state);

// Waits for asynchronous commands still running (used at shut-down and in tests).
void wait_for_async_commands();

}  // namespace corvane
