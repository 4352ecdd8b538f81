#include "commands/dispatch.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <new>
#include <thread>

#include "app/workspace.h"
#include "commands/command.h"
#include "commands/command_error.h"
#include "util/decimal.h"
#include "util/json_text.h"
#include "util/text.h"
#include "util/write_confirmation.h"

namespace corvane {

Json Envelope::to_json() const& { return Envelope(*this).to_json(); }

Json Envelope::to_json() && {
  if (text) {
    value = parse_ordered_json(*text);
    text.reset();
  }
  Json j = Json::object();
  switch (kind) {
    case Kind::Ok: j["ok"] = std::move(value); break;
    case Kind::Error: j["error"] = std::move(value); break;
    case Kind::Rejected: j["rejected"] = std::move(value); break;
  }
  return j;
}

std::string Envelope::to_text() && {
  std::string out;
  if (text) out.reserve(text->size() + 16);  // one allocation for a large answer
  switch (kind) {
    case Kind::Ok: out = R"({"ok":)"; break;
    case Kind::Error: out = R"({"error":)"; break;
    case Kind::Rejected: out = R"({"rejected":)"; break;
  }
  if (text)
    out += *text;
  else
    record_detail::append_json_document(out, value);
  out += '}';
  return out;
}

// The name is quoted as any input is, so the answer never grows with it.
std::string not_found_text(std::string_view name) { return "Command " + quoted_input(name) + " not found"; }

namespace {

std::atomic<int> g_async_running{0};
std::mutex g_async_mu;
std::condition_variable g_async_cv;

Envelope run_command(AppState& state, const CommandSpec& spec, std::any& args, TextForm form,
                     const std::optional<std::string>& confirmed) {
  CommandContext ctx{state};
  ctx.form = form;
  // The call's answer to the question of figures sent out, for this body's
  // writes alone.
  const IssuedChangeConfirmation confirmation(confirmed);
  std::optional<GateResult> gate;
  try {
    if (spec.gate != Gate::None) {
      auto g = require_session(state);
      if (!g.ok()) {
        const auto kind = g.error().kind;
        if (spec.gate == Gate::SessionOrNull && (kind == ErrorKind::NotLoggedIn || kind == ErrorKind::NoWorkspace))
          return {Envelope::Kind::Ok, nullptr};
        return {Envelope::Kind::Error, command_error_to_json(g.error())};
      }
      gate.emplace(std::move(g).value());
      ctx.conn = &gate->conn;
      ctx.session = &gate->session;
    }
    auto r = spec.run(ctx, args);
    if (!r.ok()) return {Envelope::Kind::Error, command_error_to_json(r.error())};
    return {Envelope::Kind::Ok, nullptr, std::move(r).value()};
  } catch (const DecimalError& e) {
    return {Envelope::Kind::Error, command_error_to_json(CommandError::invalid(e.message()))};
  } catch (const std::bad_alloc&) {
    // Too large an input, never a fault of the workspace.
    spdlog::error("command {} ran out of memory", spec.name);
    return {Envelope::Kind::Error,
            command_error_to_json(CommandError::invalid("There is not enough memory to finish this command."))};
  } catch (const std::exception& e) {
    // Nothing may escape the command boundary; a broken body is a failed command.
    spdlog::error("command {} failed: {}", spec.name, e.what());
    return {Envelope::Kind::Error, command_error_to_json(CommandError::database(e.what()))};
  }
}
}  // namespace

// ---- the gate ----

namespace {

// What a command's writes rest on beyond its own checks: the workspace state
// its session was made in, the user it is for and the rights the session
// had when the command began.
struct SessionGround {
  AppState* state = nullptr;
  std::weak_ptr<OpenWorkspace> workspace;
  int32_t user_id = 0;
  SessionIdentity identity;
  Session session;
  std::vector<int32_t> projects;  // memberships, for a user who is no administrator
};

Result<std::vector<int32_t>> read_memberships(Connection& conn, const Session& s) {
  std::vector<int32_t> out;
  if (s.is_admin) return out;
  CVZ_TRY_ASSIGN(
      Statement st,
      conn.query("SELECT project_id FROM project_members WHERE user_id = ?1 ORDER BY project_id", s.user_id));
  for (;;) {
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (!row) return out;
    out.push_back(st.int32(0));
  }
}

// The rights `now` has lost against `before`, as the refusal a check made
// now would give; gained rights refuse nothing.
std::optional<CommandError> lost_rights(const Session& before, const std::vector<int32_t>& before_projects,
                                        const Session& now, const std::vector<int32_t>& now_projects) {
  if (before.edition == Edition::Full && now.edition != Edition::Full)
    return command_error_from_auth(AuthError::of(AuthError::Kind::ReadOnly));
  bool lost = before.is_admin && !now.is_admin;
  for (const auto& [module, access] : before.modules) {
    auto it = now.modules.find(module);
    if (it == now.modules.end() || it->second < access) lost = true;
  }
  if (lost) return command_error_from_auth(AuthError::of(AuthError::Kind::Forbidden));
  if (!now.is_admin &&
      !std::includes(now_projects.begin(), now_projects.end(), before_projects.begin(), before_projects.end()))
    return command_error_from_auth(AuthError::of(AuthError::Kind::NotMember));
  return std::nullopt;
}

// Inside the write transaction, where no other program can change what it
// reads before the commit: the workspace was not restored under the command,
// the user is the same one and still active, and has lost no right.
Status check_ground(const SessionGround& g, Connection& conn) {
  int32_t stamp = 0;
  if (auto e = read_restore_stamp(conn, stamp)) return command_error_from_sql(*e);
  if (stamp != g.identity.restore_stamp) {
    if (auto ws = g.workspace.lock()) (void)take_note_of_restore(*g.state, *ws, conn, stamp);
    clear_session_of(*g.state, g.user_id, g.identity);
    return workspace_restored_error();
  }
  CVZ_TRY_ASSIGN(Statement st,
                 conn.query("SELECT active = 1, uuid FROM users WHERE id = ?1 AND deleted_at IS NULL", g.user_id));
  CVZ_TRY_ASSIGN(const bool row, st.step());
  const bool same_user = row && st.boolean(0) && st.text_view(1) == g.identity.user_uuid;
  st = Statement();
  std::optional<Session> now = same_user ? load_session(conn, g.user_id) : std::nullopt;
  if (!now) {
    clear_session_of(*g.state, g.user_id, g.identity);
    return CommandError::not_logged_in();
  }
  CVZ_TRY_ASSIGN(const std::vector<int32_t> projects, read_memberships(conn, *now));
  if (auto lost = lost_rights(g.session, g.projects, *now, projects)) return *lost;
  return {};
}

}  // namespace

Result<GateResult> require_session(AppState& state) {
  SessionSlot slot = read_session(state);
  if (slot.locked || !slot.user_id) return CommandError::not_logged_in();
  const int32_t user_id = *slot.user_id;
  ConnectionNote note;
  auto conn = workspace_connection(state, &note);
  if (!conn.ok()) return std::move(conn).error();
  // The slot's session was made in a state the file no longer holds.
  if (note.restored || note.restore_stamp != slot.identity.restore_stamp) {
    clear_session_of(state, user_id, slot.identity);
    return workspace_restored_error();
  }
  {
    auto st = conn.value()->query("SELECT active = 1, uuid FROM users WHERE id = ?1 AND deleted_at IS NULL", user_id);
    if (!st.ok()) return std::move(st).error();
    auto row = st->step();
    if (!row.ok()) return std::move(row).error();
    if (!row.value() || !st->boolean(0) || st->text_view(1) != slot.identity.user_uuid) {
      clear_session_of(state, user_id, slot.identity);
      return CommandError::not_logged_in();
    }
  }
  auto session = load_session(conn.value().get(), user_id);
  if (!session) return CommandError::not_logged_in();
  auto ground = std::make_shared<SessionGround>();
  ground->state = &state;
  {
    std::shared_lock lock(state.workspace_mutex);
    ground->workspace = state.workspace;
  }
  ground->user_id = user_id;
  ground->identity = slot.identity;
  ground->session = *session;
  CVZ_TRY_ASSIGN(ground->projects, read_memberships(conn.value().get(), *session));
  conn.value()->set_write_check([ground](Connection& c) { return check_ground(*ground, c); });
  return GateResult{std::move(conn).value(), std::move(*session)};
}

// ---- dispatch ----

bool dispatch_command(AppState& state, std::string_view name, const JsonIn& args, Responder respond) {
  return dispatch_command(state, name, args, std::nullopt, std::move(respond));
}

bool dispatch_command(AppState& state, std::string_view name, const JsonIn& args,
                      const std::optional<RepeatedKey>& repeated, Responder respond, TextForm form) {
  const CommandSpec* spec = find_command(name);
  if (!spec) return false;
  if (repeated) {
    const std::string& argument = repeated->path.empty() ? repeated->key : repeated->path.front();
    respond({Envelope::Kind::Rejected, args_detail::rejection_prefix(quoted_input(argument), spec->name) +
                                           "duplicate field `" + quoted_input(repeated->key) + "`"});
    return true;
  }
  // The answer to the question is the call's, whatever the command: taken
  // out before the command's own record reads the rest.
  std::optional<std::string> confirmed;
  const JsonIn* own = &args;
  JsonIn without;
  if (args.is_object()) {
    if (auto it = args.find(std::string(kConfirmIssuedKey)); it != args.end()) {
      // The fingerprint the question showed, never a bare yes: an answer
      // confirms the one change it was asked about.
      if (auto e = Codec<std::optional<std::string>>::read(*it, confirmed)) {
        respond({Envelope::Kind::Rejected, args_detail::rejection_prefix(kConfirmIssuedKey, spec->name) + *e});
        return true;
      }
      without = args;
      without.erase(std::string(kConfirmIssuedKey));
      own = &without;
    }
  }
  std::any record;
  if (auto problem = spec->read_args(spec->name, *own, record)) {
    respond({Envelope::Kind::Rejected, *problem});
    return true;
  }
  if (auto refusal = spec->check_texts(record)) {
    respond({Envelope::Kind::Error, command_error_to_json(*refusal)});
    return true;
  }
  if (spec->mode == Mode::Sync) {
    respond(run_command(state, *spec, record, form, confirmed));
    return true;
  }
  // Asynchronous commands answer when their task ends; the caller goes on.
  ++g_async_running;
  std::thread([&state, spec, record = std::move(record), respond = std::move(respond), form, confirmed]() mutable {
    respond(run_command(state, *spec, record, form, confirmed));
    {
      std::lock_guard lock(g_async_mu);
      --g_async_running;
    }
    g_async_cv.notify_all();
  }).detach();
  return true;
}

namespace {
Envelope wait_for_answer(AppState& state, std::string_view name, const JsonIn& args) {
  std::promise<Envelope> done;
  auto fut = done.get_future();
  bool known = dispatch_command(state, name, args, [&done](Envelope e) { done.set_value(std::move(e)); });
  if (!known) return {Envelope::Kind::Rejected, not_found_text(name)};
  return fut.get();
}
}  // namespace

Envelope call_command(AppState& state, std::string_view name, const JsonIn& args) {
  Envelope e = wait_for_answer(state, name, args);
  if (e.text) {
    e.value = parse_ordered_json(*e.text);
    e.text.reset();
  }
  return e;
}

std::string call_command_text(AppState& state, std::string_view name, const JsonIn& args) {
  return wait_for_answer(state, name, args).to_text();
}

Envelope call_command_from_text(AppState& state, std::string_view name, std::string_view args_text, TextForm form) {
  const JsonInput input = args_text.empty() ? JsonInput{} : parse_json_input(args_text);
  if (input.fault == JsonInput::Fault::TooDeep) return {Envelope::Kind::Rejected, too_deep_text()};
  if (!input.ok()) return {Envelope::Kind::Rejected, "The arguments are not valid JSON."};
  std::promise<Envelope> done;
  auto fut = done.get_future();
  bool known = dispatch_command(
      state, name, args_text.empty() ? JsonIn::object() : input.value, input.repeated,
      [&done](Envelope e) { done.set_value(std::move(e)); }, form);
  if (!known) return {Envelope::Kind::Rejected, not_found_text(name)};
  return fut.get();
}

void wait_for_async_commands() {
  std::unique_lock lock(g_async_mu);
  g_async_cv.wait(lock, [] { return g_async_running.load() == 0; });
}

}  // namespace corvane
