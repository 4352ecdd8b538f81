// Commands of the imports that leave a report with their project: the
// takeover template and workbook, and the newest stored report.
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/documents/reads.h"
#include "repo/takeover/reads.h"

namespace corvane {

// Serves the takeover import from blank template to stored report. The template needs nothing but
// a path, while the import and the report lookup work on a project through the session's
// connection and user.
#define DOWNLOAD_TAKEOVER_TEMPLATE_ARGS(F) F(std::string, path, "path", Path)
CVZ_ARGS(DownloadTakeoverTemplateArgs, DOWNLOAD_TAKEOVER_TEMPLATE_ARGS)

#define IMPORT_TAKEOVER_ARGS(F)       \
  F(int32_t, project_id, "projectId") \
  F(std::string, path, "path", Path)
CVZ_ARGS(ImportTakeoverArgs, IMPORT_TAKEOVER_ARGS)

// `kind` ("documents" or "takeover") asks for the newest report of that kind.
#define LATEST_IMPORT_REPORT_ARGS(F)  \
  F(int32_t, project_id, "projectId") \
  F(std::optional<std::string>, kind, "kind", Id)
CVZ_ARGS(LatestImportReportArgs, LATEST_IMPORT_REPORT_ARGS)

namespace {

// The context is left unnamed because Gate::None leaves it without a connection or a session to
// use.
Status cmd_download_takeover_template(CommandContext&, const DownloadTakeoverTemplateArgs& a) {
  return download_takeover_template(a.path);
}

Result<TakeoverSummary> cmd_import_takeover(CommandContext& ctx, const ImportTakeoverArgs& a) {
  // The local shared pointer keeps the job hub alive while the import works through a plain
  // reference to it. If no hub can be had, the command ends here, before the workbook is handed
  // over.
  CVZ_TRY_ASSIGN(const std::shared_ptr<JobHub> jobs, workspace_jobs(ctx.state));
  return import_takeover_workbook(ctx.db(), ctx.user(), *jobs, a.project_id, a.path);
}

// Having no report is an empty optional inside a successful result, not an error. The kind stays
// plain text and is not matched against the two names here.
Result<std::optional<StoredReport>> cmd_latest_import_report(CommandContext& ctx, const LatestImportReportArgs& a) {
  return latest_import_report(ctx.db(), ctx.user(), a.project_id, a.kind);
}

}  // namespace

void add_import_commands(std::vector<CommandSpec>& t) {
  t.push_back(command<&cmd_download_takeover_template>(
      "download_takeover_template", Gate::None,
      "Writes the takeover workbook template to path (no session gate and no workspace needed)."));
  t.push_back(command<&cmd_import_takeover>("import_takeover", Gate::Session,
                                            "Imports a running project's history from a takeover workbook."));
  t.push_back(command<&cmd_latest_import_report>(
                  "latest_import_report", Gate::Session,
                  "The last import report stored with the project, of any kind or of the kind asked for.")
                  .reading());
}

}  // namespace corvane
