// Not built yet: the payment certificate and IPA/IPC calendar workbooks. The rows and argument records are final, so
// the front end's bindings are; each command answers "This command is not available yet." once its arguments are read
// and its gate passed. The area that builds them moves these rows, with their bodies, into its own file.
#include "commands/areas.h"
#include "commands/command.h"

namespace corvane {

#define EXPORT_IPC_EXCEL_ARGS(F)    \
  F(int32_t, period_id, "periodId") \
  F(std::string, path, "path")
CVZ_ARGS(ExportIpcExcelArgs, EXPORT_IPC_EXCEL_ARGS)

#define EXPORT_CALENDAR_EXCEL_ARGS(F) \
  F(int32_t, project_id, "projectId") \
  F(std::string, path, "path")
CVZ_ARGS(ExportCalendarExcelArgs, EXPORT_CALENDAR_EXCEL_ARGS)

void add_pending_valuation_commands(std::vector<CommandSpec>& t) {
  t.push_back(pending<ExportIpcExcelArgs, void>(
      "export_ipc_excel", Gate::Session, "Writes the payment certificate workbook of a payment application to path."));
  t.push_back(pending<ExportCalendarExcelArgs, void>("export_calendar_excel", Gate::Session,
                                                     "Writes the IPA/IPC calendar workbook to path."));
}

}  // namespace corvane
