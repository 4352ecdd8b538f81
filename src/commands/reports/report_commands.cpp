// The report commands: the catalogue, one report as a document, the page
// setup and the export job.
#include "app/jobs.h"
#include "commands/areas.h"
#include "commands/command.h"
#include "domain/reports/records.h"
#include "domain/reports/report.h"
#include "repo/admin/reads.h"
#include "repo/reports/catalogue.h"
#include "repo/reports/export_job.h"
#include "repo/reports/page_setup.h"
#include "repo/reports/reads.h"

namespace corvane {

#define BUILD_REPORT_ARGS(F)                 \
  F(int32_t, project_id, "projectId")        \
  F(CodeText<ReportKey>, key, "key", ByBody) \
  F(ReportParams, params, "params")
CVZ_ARGS(BuildReportArgs, BUILD_REPORT_ARGS)

#define SAVE_PAGE_SETUP_ARGS(F) F(PageSetup, setup, "setup")
CVZ_ARGS(SavePageSetupArgs, SAVE_PAGE_SETUP_ARGS)

#define START_REPORT_EXPORT_ARGS(F)                                  \
  F(int32_t, project_id, "projectId")                                \
  F(CodeText<ReportKey>, key, "key", ByBody)                         \
  F(ReportParams, params, "params")                                  \
  F(CodeText<ExportFormat>, format, "format", Choose(kChooseFormat)) \
  F(std::string, path, "path", Path)
CVZ_ARGS(StartReportExportArgs, START_REPORT_EXPORT_ARGS)

namespace {

Result<std::vector<ReportDef>> cmd_list_reports(CommandContext& ctx, const NoArgs&) {
  return list_reports_for(ctx.user());
}

Result<ReportDoc> cmd_build_report(CommandContext& ctx, const BuildReportArgs& a) {
  return compose_report(ctx.db(), ctx.user(), a.project_id, a.key, a.params);
}

Result<PageSetup> cmd_get_page_setup(CommandContext& ctx, const NoArgs&) {
  return load_page_setup(ctx.db(), ctx.user().user_id);
}

Status cmd_save_page_setup(CommandContext& ctx, const SavePageSetupArgs& a) {
  return save_page_setup(ctx.db(), ctx.user(), a.setup);
}

// The report is composed once here, without the language, so an unknown key
// or a refused access fails the command and no job is made. A format outside
// the list is refused by the argument reader; the path is not looked at: the
// job fails on it.
Result<std::string> cmd_start_report_export(CommandContext& ctx, const StartReportExportArgs& a) {
  ReportParams check = a.params;
  check.lang.reset();
  CVZ_TRY_STATUS(compose_report(ctx.db(), ctx.user(), a.project_id, a.key, check));
  const Session session = ctx.user();
  ReportExportRequest request{a.project_id, a.key, a.params, a.format, a.path};
  return start_job(
      ctx.state, JobKind::ReportExport,
      [session, request = std::move(request)](JobContext& job, Connection* db) {
        return run_report_export(job, *db, session, request);
      },
      &ctx.db());
}

}  // namespace

void add_report_commands(std::vector<CommandSpec>& t) {
  t.push_back(command<&cmd_list_reports>("list_reports", Gate::Session, "The report catalogue.").reading());
  t.push_back(
      command<&cmd_build_report>("build_report", Gate::Session, "The report document of a report key with its params.")
          .reading());
  t.push_back(command<&cmd_get_page_setup>("get_page_setup", Gate::Session, "The user's page setup.").reading());
  t.push_back(command<&cmd_save_page_setup>("save_page_setup", Gate::Session, "Stores the user's page setup."));
  t.push_back(command<&cmd_start_report_export>(
                  "start_report_export", Gate::Session,
                  "Starts a job that writes a report to path as PDF or workbook; returns the job id.")
                  .reading());
}

}  // namespace corvane
