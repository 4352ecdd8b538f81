// Commands on the state's slots (session, opened file) that need neither a
// workspace nor a user.
#include "commands/bodies.h"

namespace corvane {
namespace {

Result<Json> cmd_logout(CommandContext& ctx) {
  clear_session(ctx.state);
  return Json(nullptr);
}

Result<Json> cmd_lock_session(CommandContext& ctx) {
  std::lock_guard lock(ctx.state.session_mutex);
  if (ctx.state.session.user_id) ctx.state.session.locked = true;
  return Json(nullptr);
}

// The file handed over by the command line or a later launch, taken once.
Result<Json> cmd_take_opened_file(CommandContext& ctx) {
  std::optional<std::string> taken;
  {
    std::lock_guard lock(ctx.state.opened_file_mutex);
    taken.swap(ctx.state.pending_opened_file);
  }
  return taken ? Json(*taken) : Json(nullptr);
}

}  // namespace

void install_session_bodies(std::vector<CommandSpec>& table) {
  set_body(table, "logout", &cmd_logout);
  set_body(table, "lock_session", &cmd_lock_session);
  set_body(table, "take_opened_file", &cmd_take_opened_file);
}

}  // namespace corvane
