// Commands on the session slot that need neither a workspace nor a user.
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

}  // namespace

void install_session_bodies(std::vector<CommandSpec>& table) {
  set_body(table, "logout", &cmd_logout);
  set_body(table, "lock_session", &cmd_lock_session);
}

}  // namespace corvane
