// Not built yet: copying a project. The rows and argument records are final, so the
// front end's bindings are; each command answers "This command is not
// available yet." once its arguments are read and its gate passed. The area
// that builds them moves these rows, with their bodies, into its own file.
#include "commands/areas.h"
#include "commands/command.h"
#include "domain/admin/project_records.h"

namespace corvane {

#define COPY_PROJECT_ARGS(F)   \
  F(int32_t, id, "id")         \
  F(std::string, code, "code") \
  F(std::string, name, "name")
CVZ_ARGS(CopyProjectArgs, COPY_PROJECT_ARGS)

void add_pending_admin_commands(std::vector<CommandSpec>& t) {
  t.push_back(pending<CopyProjectArgs, ProjectSummary>(
      "copy_project", Gate::Session, "Copies a project with all its records under a new code and name."));
}

}  // namespace corvane
