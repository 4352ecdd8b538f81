// Commands on the state's slots (session, opened file) that need neither a
// workspace nor a user.
#include "commands/areas.h"
#include "commands/command.h"

namespace corvane {

namespace {

Status cmd_logout(CommandContext& ctx, const NoArgs&) {
  clear_session(ctx.state);
  return {};
}

Status cmd_lock_session(CommandContext& ctx, const NoArgs&) {
  std::lock_guard lock(ctx.state.session_mutex);
  if (ctx.state.session.user_id) ctx.state.session.locked = true;
  return {};
}

// The file handed over by the command line or a later launch, taken once.
Result<std::optional<std::string>> cmd_take_opened_file(CommandContext& ctx, const NoArgs&) {
  std::optional<std::string> taken;
  {
    std::lock_guard lock(ctx.state.opened_file_mutex);
    taken.swap(ctx.state.pending_opened_file);
  }
  return taken;
}

}  // namespace

void add_app_session_commands(std::vector<CommandSpec>& t) {
  t.push_back(command<&cmd_take_opened_file>("take_opened_file", Gate::None,
                                             "The file handed over by the command line or a second launch, if any."));
  t.push_back(command<&cmd_logout>("logout", Gate::None, "Signs the user out."));
  t.push_back(
      command<&cmd_lock_session>("lock_session", Gate::None, "Locks the session until the password is given again."));
}

}  // namespace corvane
