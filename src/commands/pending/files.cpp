// Not built yet: demo projects. The row and its argument record are final, so the
// front end's bindings are; each command answers "This command is not
// available yet." once its arguments are read and its gate passed. The area
// that builds them moves these rows, with their bodies, into its own file.
#include "commands/areas.h"
#include "commands/command.h"

namespace corvane {

void add_pending_files_commands(std::vector<CommandSpec>& t) {
  t.push_back(pending<NoArgs, std::vector<int32_t>>(
      "add_demo_projects", Gate::Session, "Adds the three demo projects to the open workspace (administrators only)."));
}

}  // namespace corvane
