// Commands that turn a stored commercial audit run into output: its report
// document, and its export to a PDF or to the findings workbook. Both only
// read.
#include "commands/areas.h"
#include "commands/command.h"
#include "domain/reports/report.h"
#include "repo/control/audit_report.h"

namespace corvane {

#define AUDIT_REPORT_ARGS(F)  \
  F(int32_t, run_id, "runId") \
  F(CodeText<ReportLang>, lang, "lang", ByBody)
CVZ_ARGS(AuditReportArgs, AUDIT_REPORT_ARGS)

// Any other language gives English and any other format the PDF, as the
// front end's choices leave nothing else to send.
#define EXPORT_COMMERCIAL_AUDIT_ARGS(F)               \
  F(int32_t, run_id, "runId")                         \
  F(CodeText<ExportFormat>, format, "format", ByBody) \
  F(CodeText<ReportLang>, lang, "lang", ByBody)       \
  F(std::string, path, "path", Path)
CVZ_ARGS(ExportCommercialAuditArgs, EXPORT_COMMERCIAL_AUDIT_ARGS)

namespace {

Result<ReportDoc> cmd_audit_report(CommandContext& ctx, const AuditReportArgs& a) {
  return build_audit_report(ctx.db(), ctx.user(), a.run_id, a.lang);
}

Status cmd_export_commercial_audit(CommandContext& ctx, const ExportCommercialAuditArgs& a) {
  return export_audit_run(ctx.db(), ctx.user(), a.run_id, a.format, a.lang, a.path);
}

}  // namespace

void add_control_audit_output_commands(std::vector<CommandSpec>& t) {
  t.push_back(
      command<&cmd_audit_report>("audit_report", Gate::Session, "The report document of an audit run in language lang.")
          .reading());
  t.push_back(
      command<&cmd_export_commercial_audit>("export_commercial_audit", Gate::Session,
                                            "Writes an audit run as PDF or workbook (format) in language lang to path.")
          .reading());
}

}  // namespace corvane
