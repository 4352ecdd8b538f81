// Not built yet: the report catalogue and its exports. The rows and argument records are final, so the
// front end's bindings are; each command answers "This command is not
// available yet." once its arguments are read and its gate passed. The area
// that builds them moves these rows, with their bodies, into its own file.
#include "commands/areas.h"
#include "commands/command.h"
#include "domain/reports/report.h"

namespace corvane {

#define BUILD_REPORT_ARGS(F)          \
  F(int32_t, project_id, "projectId") \
  F(CodeText<ReportKey>, key, "key")  \
  F(AnyObject, params, "params")
CVZ_ARGS(BuildReportArgs, BUILD_REPORT_ARGS)

#define SAVE_PAGE_SETUP_ARGS(F) F(AnyObject, setup, "setup")
CVZ_ARGS(SavePageSetupArgs, SAVE_PAGE_SETUP_ARGS)

#define START_REPORT_EXPORT_ARGS(F)           \
  F(int32_t, project_id, "projectId")         \
  F(CodeText<ReportKey>, key, "key")          \
  F(AnyObject, params, "params")              \
  F(CodeText<ExportFormat>, format, "format") \
  F(std::string, path, "path")
CVZ_ARGS(StartReportExportArgs, START_REPORT_EXPORT_ARGS)

void add_pending_reports_commands(std::vector<CommandSpec>& t) {
  t.push_back(
      pending<NoArgs, std::vector<Unbuilt<"ReportDef">>>("list_reports", Gate::Session, "The report catalogue."));
  t.push_back(pending<BuildReportArgs, ReportDoc>("build_report", Gate::Session,
                                                  "The report document of a report key with its params."));
  t.push_back(pending<NoArgs, Unbuilt<"PageSetup">>("get_page_setup", Gate::Session, "The user's page setup."));
  t.push_back(pending<SavePageSetupArgs, void>("save_page_setup", Gate::Session, "Stores the user's page setup."));
  t.push_back(pending<StartReportExportArgs, std::string>(
      "start_report_export", Gate::Session,
      "Starts a job that writes a report to path as PDF or workbook; returns the job id."));
}

}  // namespace corvane
