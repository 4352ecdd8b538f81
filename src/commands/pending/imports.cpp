// Not built yet: projects from documents. The rows and argument records are final, so the
// front end's bindings are; each command answers "This command is not
// available yet." once its arguments are read and its gate passed. The area
// that builds them moves these rows, with their bodies, into its own file.
#include "commands/areas.h"
#include "commands/command.h"

namespace corvane {

#define START_PROJECT_FROM_DOCUMENTS_ARGS(F) F(AnyObject, input, "input")
CVZ_ARGS(StartProjectFromDocumentsArgs, START_PROJECT_FROM_DOCUMENTS_ARGS)

void add_pending_imports_commands(std::vector<CommandSpec>& t) {
  t.push_back(pending<StartProjectFromDocumentsArgs, std::string>(
      "start_project_from_documents", Gate::Session,
      "Starts a job that builds a project from contract documents; returns the job id."));
}

}  // namespace corvane
