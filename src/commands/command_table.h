// The command table: every command the front end can call, with its argument
// keys and types, its result type, whether it passes the session gate and
// whether it runs asynchronously. The same table generates the front end's
// typed bindings.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.h"
#include "auth/session.h"
#include "util/record.h"
#include "util/result.h"

namespace corvane {

// What a body receives: the state, the typed argument object and, for gated
// commands, the connection and session of the gate.
class CommandArgs {
 public:
  explicit CommandArgs(const JsonIn& obj) : obj_(obj) {}
  // Arguments were checked against the table before the body runs, so these
  // readers cannot fail on a value the table describes.
  int32_t int32(std::string_view key) const;
  std::optional<int32_t> opt_int32(std::string_view key) const;
  std::vector<int32_t> ids(std::string_view key) const;
  std::string text(std::string_view key) const;
  std::optional<std::string> opt_text(std::string_view key) const;
  bool flag(std::string_view key) const;
  std::optional<bool> opt_flag(std::string_view key) const;
  const JsonIn& raw(std::string_view key) const;
  bool has(std::string_view key) const;
  template <class T>
  T record(std::string_view key) const {
    T v{};
    (void)read_json_value(raw(key), v);
    return v;
  }
  template <class T>
  std::optional<T> opt_record(std::string_view key) const {
    if (!has(key)) return std::nullopt;
    return record<T>(key);
  }

 private:
  const JsonIn& obj_;
};

struct CommandContext {
  AppState& state;
  const CommandArgs& args;
  PooledConnection* conn = nullptr;  // gated commands only
  const Session* session = nullptr;  // gated commands only
  Connection& db() { return conn->get(); }
  const Session& user() { return *session; }
};

using CommandBody = Result<Json> (*)(CommandContext& ctx);

// How an argument value is checked and shown in TypeScript.
struct ArgType {
  std::optional<std::string> (*check)(const JsonIn& value);
  std::string (*ts)(TsEmitter& e);
};
template <class T>
ArgType arg_type() {
  return {[](const JsonIn& v) -> std::optional<std::string> {
            T tmp{};
            return read_json_value(v, tmp);
          },
          [](TsEmitter& e) { return Codec<T>::ts(e); }};
}

struct ArgSpec {
  std::string_view key;
  ArgType type;
  bool optional = false;
};

enum class Gate { None, Session, SessionOrNull };
enum class Mode { Sync, Async };

struct CommandSpec {
  std::string_view name;
  std::vector<ArgSpec> args;
  std::string (*result_ts)(TsEmitter& e);  // TypeScript result type
  Gate gate = Gate::Session;
  Mode mode = Mode::Sync;
  CommandBody body = nullptr;  // nullptr: not available yet
  std::string_view doc;
};

const std::vector<CommandSpec>& command_table();
const CommandSpec* find_command(std::string_view name);

// Types for arguments and results that are not records.
struct AnyObject {};  // a record argument whose reader is not declared yet
template <>
struct Codec<AnyObject> {
  static void write(Json& out, const AnyObject&) { out = Json::object(); }
  static std::optional<std::string> read(const JsonIn& in, AnyObject&);
  static std::string ts(TsEmitter&) { return "Record<string, unknown>"; }
};
struct NullResult {};
template <>
struct Codec<NullResult> {
  static void write(Json& out, const NullResult&) { out = nullptr; }
  static std::optional<std::string> read(const JsonIn&, NullResult&) { return std::nullopt; }
  static std::string ts(TsEmitter&) { return "null"; }
};

}  // namespace corvane
