// Not built yet: backups and demo projects. The rows and argument records are final, so the
// front end's bindings are; each command answers "This command is not
// available yet." once its arguments are read and its gate passed. The area
// that builds them moves these rows, with their bodies, into its own file.
#include "commands/areas.h"
#include "commands/command.h"

namespace corvane {

#define RESTORE_BACKUP_ARGS(F) F(std::string, path, "path")
CVZ_ARGS(RestoreBackupArgs, RESTORE_BACKUP_ARGS)

#define START_PROJECT_BACKUP_ARGS(F)  \
  F(int32_t, project_id, "projectId") \
  F(std::string, path, "path")
CVZ_ARGS(StartProjectBackupArgs, START_PROJECT_BACKUP_ARGS)

void add_pending_files_commands(std::vector<CommandSpec>& t) {
  t.push_back(pending<NoArgs, std::vector<Unbuilt<"BackupInfo">>>("list_backups", Gate::Session,
                                                                  "The backups of the open workspace."));
  t.push_back(pending<NoArgs, std::string>("backup_workspace_now", Gate::Session,
                                           "Takes a manual backup of the whole workspace."));
  t.push_back(pending<RestoreBackupArgs, void>(
      "restore_backup", Gate::Session,
      "Restores the workspace from one of its backups (administrators only); signs everyone out."));
  t.push_back(pending<StartProjectBackupArgs, std::string>(
      "start_project_backup", Gate::Session,
      "Starts a job that writes a project backup pack to path; returns the job id."));
  t.push_back(pending<NoArgs, std::vector<int32_t>>(
      "add_demo_projects", Gate::Session, "Adds the three demo projects to the open workspace (administrators only)."));
}

}  // namespace corvane
