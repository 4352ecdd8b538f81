// The command table: every command the front end can call, with its argument
// record, its result type, whether it passes the session gate and whether it
// runs asynchronously. The same table generates the front end's typed
// bindings. Rows are written with their bodies in each area's file (see
// commands/command.h); the table gathers them.
#pragma once

#include <any>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.h"
#include "auth/session.h"
#include "util/record.h"
#include "util/record_texts.h"
#include "util/result.h"

namespace corvane {

// What a body receives besides its argument record: the state and, for gated
// commands, the connection and session of the gate.
struct CommandContext {
  AppState& state;
  PooledConnection* conn = nullptr;   // gated commands only
  const Session* session = nullptr;   // gated commands only
  TextForm form = TextForm::Objects;  // how the driver asked for the answer
  Connection& db() { return conn->get(); }
  const Session& user() { return *session; }
  // Gives the gate's pooled connection back to the pool before a long wait
  // (a request to the language model), so the wait holds none of the pool's
  // connections; db() may not be called after.
  void release_connection() {
    if (conn) *conn = PooledConnection{};
    conn = nullptr;
  }
};

enum class Gate { None, Session, SessionOrNull };
enum class Mode { Sync, Async };

// One argument key of a command, as the argument record declares it.
struct ArgKey {
  std::string_view key;
  bool optional = false;
};

struct CommandSpec {
  std::string_view name;
  std::vector<ArgKey> args;  // in declaration order
  Gate gate = Gate::Session;
  Mode mode = Mode::Sync;
  std::string_view doc;
  // Reads the argument object strictly into the command's argument record;
  // the answer is the rejection text of the first bad argument.
  std::optional<std::string> (*read_args)(std::string_view command, const JsonIn& args, std::any& out) = nullptr;
  // Runs the body on the record read_args made and answers its result as
  // JSON text, written straight from the records.
  Result<std::string> (*run)(CommandContext& ctx, std::any& args) = nullptr;
  std::string (*args_ts)(TsEmitter& e) = nullptr;    // TypeScript argument type
  std::string (*result_ts)(TsEmitter& e) = nullptr;  // TypeScript result type
  // The first text of the record read_args made that breaks the rule of its
  // field's kind, declared with the record (util/text_rule.h).
  std::optional<CommandError> (*check_texts)(const std::any& args) = nullptr;
  // The argument record as a sample every reader takes (each list with one
  // element, each optional value present, each code its first) and where
  // each of its texts and codes sits, for the table test of the reader.
  ArgSample (*sample_args)() = nullptr;
  // Whether the command may write to a project, and so meet the guard of
  // figures sent out: every command past the session gate whose row does not
  // say it only reads. Its bindings offer the answer to the question
  // (kConfirmIssuedKey).
  bool writes = false;
  // Said by the row: past the session gate, the command writes nothing to
  // the workspace (it reads, or writes only a file the user chose). A new
  // command is a writer until its row says otherwise.
  bool reads = false;

  CommandSpec reading() && {
    reads = true;
    return std::move(*this);
  }
};

// The argument by which a call sent again after its user answered "Change"
// to the question a refused write raised says so: the fingerprint the
// refusal carried (`issued.fingerprint`). It belongs to the call, not
// to the command: the dispatcher takes it from any command's arguments before
// the command's own record reads them, and sets the confirmation
// (util/write_confirmation.h) for that body.
inline constexpr std::string_view kConfirmIssuedKey = "confirmIssued";

const std::vector<CommandSpec>& command_table();
const CommandSpec* find_command(std::string_view name);

}  // namespace corvane
