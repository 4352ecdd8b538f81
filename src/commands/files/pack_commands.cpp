// The project backup pack command: checks the caller, then starts the job
// and answers its id at once.
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/files/pack.h"

namespace corvane {

// Divides a project backup between the call, which settles access while the caller waits, and a
// job that writes the pack on the connection it is handed.
#define START_PROJECT_BACKUP_ARGS(F)  \
  F(int32_t, project_id, "projectId") \
  F(std::string, path, "path", Path)
CVZ_ARGS(StartProjectBackupArgs, START_PROJECT_BACKUP_ARGS)

namespace {

Result<std::string> cmd_start_project_backup(CommandContext& ctx, const StartProjectBackupArgs& a) {
  CVZ_TRY_STATUS(require_module_access(ctx.db(), ctx.user(), WindowKey::Projects, Access::Read, true, a.project_id));
  // The job can outlive this call, whose context and argument record end with it, so the lambda
  // holds copies of the session and the arguments; references to them would dangle.
  return start_job(
      ctx.state, JobKind::ProjectBackup,
      [session = ctx.user(), a](JobContext& job, Connection* db) -> Result<JobEnd> {
        return run_project_backup(*db, session, a.project_id, a.path, job);
      },
      &ctx.db());
}

}  // namespace

void add_files_pack_commands(std::vector<CommandSpec>& t) {
  t.push_back(
      command<&cmd_start_project_backup>("start_project_backup", Gate::Session,
                                         "Starts a job that writes a project backup pack to path; returns the job id.")
          .reading());
}

}  // namespace corvane
