// Not built yet: the commercial audit. The rows and argument records are final, so the front end's bindings are; each
// command answers "This command is not available yet." once its arguments are read and its gate passed. The area that
// builds them moves these rows, with their bodies, into its own file.
#include "commands/areas.h"
#include "commands/command.h"
#include "domain/reports/report.h"

namespace corvane {

#define AUDIT_REPORT_ARGS(F)  \
  F(int32_t, run_id, "runId") \
  F(CodeText<ReportLang>, lang, "lang")
CVZ_ARGS(AuditReportArgs, AUDIT_REPORT_ARGS)

#define EXPORT_COMMERCIAL_AUDIT_ARGS(F)       \
  F(int32_t, run_id, "runId")                 \
  F(CodeText<ExportFormat>, format, "format") \
  F(CodeText<ReportLang>, lang, "lang")       \
  F(std::string, path, "path")
CVZ_ARGS(ExportCommercialAuditArgs, EXPORT_COMMERCIAL_AUDIT_ARGS)

void add_pending_control_commands(std::vector<CommandSpec>& t) {
  t.push_back(pending<AuditReportArgs, ReportDoc>("audit_report", Gate::Session,
                                                  "The report document of an audit run in language lang."));
  t.push_back(pending<ExportCommercialAuditArgs, void>(
      "export_commercial_audit", Gate::Session,
      "Writes an audit run as PDF or workbook (format) in language lang to path."));
}

}  // namespace corvane
