// The command that starts a project from its documents: the input's record
// and the start of the job; the job itself is repo/documents.
#include "app/jobs.h"
#include "commands/areas.h"
#include "commands/command.h"
#include "domain/documents/records.h"
#include "repo/documents/reads.h"
#include "util/protected_paths.h"

namespace corvane {

#define START_PROJECT_FROM_DOCUMENTS_ARGS(F) F(FromDocsInput, input, "input")
CVZ_ARGS(StartProjectFromDocumentsArgs, START_PROJECT_FROM_DOCUMENTS_ARGS)

namespace {

// Nothing of the input is checked here: the job reads the documents and the
// project's creation checks the rest.
Result<std::string> cmd_start_project_from_documents(CommandContext& ctx, const StartProjectFromDocumentsArgs& a) {
  CVZ_TRY_STATUS(require_module_access(ctx.db(), ctx.user(), WindowKey::Projects, Access::Write, false, 0));
  const Session session = ctx.user();
  const FromDocsInput input = a.input;
  return start_job(
      ctx.state, JobKind::ProjectFromDocuments,
      [session, input](JobContext& job, Connection* db) -> Result<JobEnd> {
        if (!db) return CommandError::database("No connection for the job.");
        const LongWrite shown(0);  // a project it makes
        return run_project_from_documents(job, *db, session, input);
      },
      &ctx.db());
}

}  // namespace

void add_documents_commands(std::vector<CommandSpec>& t) {
  t.push_back(command<&cmd_start_project_from_documents>(
      "start_project_from_documents", Gate::Session,
      "Starts a job that builds a project from contract documents; returns the job id."));
}

}  // namespace corvane
