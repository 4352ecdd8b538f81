// Commands of the schedule versions: the import job, the list, the baseline
// mark and deletion.
#include <filesystem>

#include "app/jobs.h"
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/schedule/schedules.h"
#include "repo/schedule/store.h"
#include "util/protected_paths.h"
#include "util/user_file.h"

namespace corvane {

// Starts the XER import as a job and passes the other three schedule commands straight to the
// repository. The import does work of its own first: it checks write access, refuses a bad path,
// copies what the job needs and only then calls start_job. The list goes by project id, while the
// baseline mark and the deletion go by an id and version of their own.
#define START_XER_IMPORT_ARGS(F)      \
  F(int32_t, project_id, "projectId") \
  F(std::string, path, "path", Path)
CVZ_ARGS(StartXerImportArgs, START_XER_IMPORT_ARGS)

#define LIST_SCHEDULES_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListSchedulesArgs, LIST_SCHEDULES_ARGS)

#define SET_SCHEDULE_BASELINE_ARGS(F) \
  F(int32_t, id, "id")                \
  F(int32_t, version, "version")
CVZ_ARGS(SetScheduleBaselineArgs, SET_SCHEDULE_BASELINE_ARGS)

#define DELETE_SCHEDULE_ARGS(F) \
  F(int32_t, id, "id")          \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteScheduleArgs, DELETE_SCHEDULE_ARGS)

namespace {

// The file is not looked at here: a missing or unreadable file fails the job.
// A path with a NUL is refused at once: the system would read another file.
Result<std::string> cmd_start_xer_import(CommandContext& ctx, const StartXerImportArgs& a) {
  // Access is checked before the path, so a user without write access gets that failure whatever
  // path was sent. On failure the macro leaves the handler here and no job is started.
  CVZ_TRY_STATUS(
      require_module_access(ctx.db(), ctx.user(), WindowKey::ScheduleImport, Access::Write, true, a.project_id));
  if (a.path.find('\0') != std::string::npos)
    return CommandError::invalid(std::string("Cannot open the file: ") + kPathHasNul);
  // The job can outlive this call, and ctx and a with it. The session, project id and path are
  // therefore copied to locals and captured by value; captured references would dangle.
  const Session session = ctx.user();
  const int32_t project_id = a.project_id;
  const std::filesystem::path path(a.path);
  return start_job(
      ctx.state, JobKind::XerImport,
      [session, project_id, path](JobContext& job, Connection* db) {
        // The object needs its name: it then lives until run_xer_import has returned, also when
        // that throws. An unnamed temporary would be gone before the import began.
        const LongWrite shown(project_id);
        return run_xer_import(job, db, session, project_id, path);
      },
      &ctx.db());
}

Result<std::vector<ScheduleRow>> cmd_list_schedules(CommandContext& ctx, const ListSchedulesArgs& a) {
  return load_schedule_rows(ctx.db(), ctx.user(), a.project_id);
}

Status cmd_set_schedule_baseline(CommandContext& ctx, const SetScheduleBaselineArgs& a) {
  return set_schedule_baseline(ctx.db(), ctx.user(), a.id, a.version);
}

Status cmd_delete_schedule(CommandContext& ctx, const DeleteScheduleArgs& a) {
  return delete_schedule(ctx.db(), ctx.user(), a.id, a.version);
}

}  // namespace

// The import is not marked as reading although its handler returns quickly, because the job behind
// it writes.
void add_schedule_import_commands(std::vector<CommandSpec>& t) {
  t.push_back(command<&cmd_start_xer_import>("start_xer_import", Gate::Session,
                                             "Starts a job that imports an XER schedule file; returns the job id."));
  t.push_back(
      command<&cmd_list_schedules>("list_schedules", Gate::Session, "The project's imported schedules.").reading());
  t.push_back(
      command<&cmd_set_schedule_baseline>("set_schedule_baseline", Gate::Session, "Makes a schedule the baseline."));
  t.push_back(command<&cmd_delete_schedule>("delete_schedule", Gate::Session, "Deletes a schedule."));
}

}  // namespace corvane
