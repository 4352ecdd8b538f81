// Commands of the application frame: what the program is, its module
// catalogue, the export self-check job, job cancellation and the diagnostics
// archive.
#include "app/app_info.h"
#include "app/diagnostics.h"
#include "app/jobs.h"
#include "app/modules.h"
#include "commands/bodies.h"
#include "export/selfcheck.h"

namespace corvane {
namespace {

Result<Json> cmd_app_info(CommandContext&) { return to_json_value(app_info()); }

Result<Json> cmd_list_modules(CommandContext&) { return to_json_value(module_catalogue()); }

// The self-check workbook; it needs no database connection.
Result<JobEnd> export_self_check_body(JobContext& ctx, Connection*) {
  // The self-check's reporter answers "go on", the job's answers "stop".
  SelfCheckOutcome outcome = run_export_self_check(
      [&ctx](int percent, const std::string& message) { return !report_job_progress(ctx, percent, message); });
  switch (outcome.kind) {
    case SelfCheckOutcome::Kind::Finished: return JobEnd::Completed;
    case SelfCheckOutcome::Kind::Cancelled: return JobEnd::Stopped;
    case SelfCheckOutcome::Kind::Failed: break;
  }
  return CommandError::database(outcome.error);
}

Result<Json> cmd_start_export_self_check(CommandContext& ctx) {
  CVZ_TRY_ASSIGN(std::string id, start_job(ctx.state, JobKind::ExportSelfCheck, &export_self_check_body));
  return Json(id);
}

Result<Json> cmd_cancel_job(CommandContext& ctx) { return Json(cancel_job(ctx.state, ctx.args.text("jobId"))); }

Result<Json> cmd_export_diagnostics(CommandContext& ctx) {
  CVZ_TRY_STATUS(export_diagnostics(ctx.state, std::filesystem::path(ctx.args.text("path"))));
  return Json(nullptr);
}

}  // namespace

void install_app_bodies(std::vector<CommandSpec>& table) {
  set_body(table, "app_info", &cmd_app_info);
  set_body(table, "list_modules", &cmd_list_modules);
  set_body(table, "start_export_self_check", &cmd_start_export_self_check);
  set_body(table, "cancel_job", &cmd_cancel_job);
  set_body(table, "export_diagnostics", &cmd_export_diagnostics);
}

}  // namespace corvane
