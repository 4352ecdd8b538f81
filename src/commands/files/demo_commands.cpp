// The demo projects command: an administrator fills the workspace with the
// three demo projects in one call and gets their ids back.
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/files/demo.h"
#include "util/protected_paths.h"

namespace corvane {

namespace {

Result<std::vector<int32_t>> cmd_add_demo_projects(CommandContext& ctx, const NoArgs&) {
  const LongWrite shown(WorkSign::Work::Demo);
  return add_demo_projects(ctx.db(), ctx.user());
}

}  // namespace

void add_files_demo_commands(std::vector<CommandSpec>& t) {
  t.push_back(command<&cmd_add_demo_projects>(
      "add_demo_projects", Gate::Session, "Adds the three demo projects to the open workspace (administrators only)."));
}

}  // namespace corvane
