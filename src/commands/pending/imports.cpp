// Not built yet: the takeover workbook and projects from documents. The rows and argument records are final, so the
// front end's bindings are; each command answers "This command is not
// available yet." once its arguments are read and its gate passed. The area
// that builds them moves these rows, with their bodies, into its own file.
#include "commands/areas.h"
#include "commands/command.h"

namespace corvane {

#define DOWNLOAD_TAKEOVER_TEMPLATE_ARGS(F) F(std::string, path, "path")
CVZ_ARGS(DownloadTakeoverTemplateArgs, DOWNLOAD_TAKEOVER_TEMPLATE_ARGS)

#define IMPORT_TAKEOVER_ARGS(F)       \
  F(int32_t, project_id, "projectId") \
  F(std::string, path, "path")
CVZ_ARGS(ImportTakeoverArgs, IMPORT_TAKEOVER_ARGS)

#define LATEST_IMPORT_REPORT_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(LatestImportReportArgs, LATEST_IMPORT_REPORT_ARGS)

#define START_PROJECT_FROM_DOCUMENTS_ARGS(F) F(AnyObject, input, "input")
CVZ_ARGS(StartProjectFromDocumentsArgs, START_PROJECT_FROM_DOCUMENTS_ARGS)

void add_pending_imports_commands(std::vector<CommandSpec>& t) {
  t.push_back(pending<DownloadTakeoverTemplateArgs, void>(
      "download_takeover_template", Gate::None,
      "Writes the takeover workbook template to path (no session gate and no workspace needed)."));
  t.push_back(pending<ImportTakeoverArgs, Unbuilt<"TakeoverSummary">>(
      "import_takeover", Gate::Session, "Imports a running project's history from a takeover workbook."));
  t.push_back(pending<LatestImportReportArgs, std::optional<Unbuilt<"StoredReport">>>(
      "latest_import_report", Gate::Session, "The last import report stored with the project."));
  t.push_back(pending<StartProjectFromDocumentsArgs, std::string>(
      "start_project_from_documents", Gate::Session,
      "Starts a job that builds a project from contract documents; returns the job id."));
}

}  // namespace corvane
