// Commands of the application frame: what the program is, its module
// catalogue, the export self-check job, job cancellation and the diagnostics
// archive.
#include "app/app_info.h"
#include "app/diagnostics.h"
#include "app/jobs.h"
#include "app/modules.h"
#include "commands/areas.h"
#include "commands/command.h"
#include "export/selfcheck.h"

namespace corvane {

// Answers questions about the program itself and starts, stops or exports its background and
// support work. The export self-check runs as a job: the command returns the job's id at once, the
// body runs under a JobContext, and cancel_job later names the job by that id. Only starting the
// self-check needs a session; the other commands work with nobody signed in.
#define CANCEL_JOB_ARGS(F) F(std::string, job_id, "jobId", Id)
CVZ_ARGS(CancelJobArgs, CANCEL_JOB_ARGS)

#define EXPORT_DIAGNOSTICS_ARGS(F) F(std::string, path, "path", Path)
CVZ_ARGS(ExportDiagnosticsArgs, EXPORT_DIAGNOSTICS_ARGS)

namespace {

Result<AppInfo> cmd_app_info(CommandContext&, const NoArgs&) { return app_info(); }

Result<ModuleCatalogue> cmd_list_modules(CommandContext&, const NoArgs&) { return module_catalogue(); }

// The self-check workbook; it needs no database connection.
Result<JobEnd> export_self_check_body(JobContext& ctx, Connection*) {
  // The self-check's reporter answers "go on", the job's answers "stop".
  SelfCheckOutcome outcome = run_export_self_check(
      [&ctx](int percent, const std::string& message) { return !report_job_progress(ctx, percent, message); });
  // Each kind ends the job in its own way. A stop the user asked for is an ordinary end, not an
  // error; Failed leaves the switch and reaches the error return below it.
  switch (outcome.kind) {
    case SelfCheckOutcome::Kind::Finished: return JobEnd::Completed;
    case SelfCheckOutcome::Kind::Cancelled: return JobEnd::Stopped;
    case SelfCheckOutcome::Kind::Failed: break;
  }
  return CommandError::database(outcome.error);
}

// The answer is the job's id, not the outcome of the check. If the job cannot be started, the
// macro returns that error and no id is given.
Result<std::string> cmd_start_export_self_check(CommandContext& ctx, const NoArgs&) {
  CVZ_TRY_ASSIGN(std::string id, start_job(ctx.state, JobKind::ExportSelfCheck, &export_self_check_body));
  return id;
}

// An unknown job id is answered with false, not with an error, so a cancel that comes late needs
// no special handling by the caller.
Result<bool> cmd_cancel_job(CommandContext& ctx, const CancelJobArgs& a) { return cancel_job(ctx.state, a.job_id); }

Status cmd_export_diagnostics(CommandContext& ctx, const ExportDiagnosticsArgs& a) {
  return export_diagnostics(ctx.state, std::filesystem::path(a.path));
}

}  // namespace

void add_app_commands(std::vector<CommandSpec>& t) {
  t.push_back(command<&cmd_app_info>("app_info", Gate::None, "Application name, version and library versions."));
  t.push_back(command<&cmd_list_modules>("list_modules", Gate::None, "The module catalogue: stages and windows."));
  t.push_back(command<&cmd_start_export_self_check>("start_export_self_check", Gate::Session,
                                                    "Starts the export self-check job and returns its job id.")
                  .reading());
  t.push_back(
      command<&cmd_cancel_job>("cancel_job", Gate::None, "Asks a running job to stop; true when the job was found."));
  t.push_back(command<&cmd_export_diagnostics>("export_diagnostics", Gate::None,
                                               "Writes a diagnostics archive for support to path."));
}

}  // namespace corvane
