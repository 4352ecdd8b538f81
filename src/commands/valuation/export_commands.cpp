// Commands that write payment applications to workbooks: the certificate
// workbook of one application and the IPA / IPC calendar of a project.
#include "app/valuation_cache.h"
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/valuation/exports.h"

namespace corvane {

// Two commands each turn their named arguments into one repository call that writes a workbook at
// the caller's path. The macros declare the argument structs, the handlers pass those fields on
// with the context's database and user, and the registration function binds each handler to its
// command name.
#define EXPORT_IPC_EXCEL_ARGS(F)    \
  F(int32_t, period_id, "periodId") \
  F(std::string, path, "path", Path)
CVZ_ARGS(ExportIpcExcelArgs, EXPORT_IPC_EXCEL_ARGS)

#define EXPORT_CALENDAR_EXCEL_ARGS(F) \
  F(int32_t, project_id, "projectId") \
  F(std::string, path, "path", Path)
CVZ_ARGS(ExportCalendarExcelArgs, EXPORT_CALENDAR_EXCEL_ARGS)

namespace {

Status cmd_export_ipc_excel(CommandContext& ctx, const ExportIpcExcelArgs& a) {
  // Kept in a local so that the handle outlives the raw pointer get() lends to the export.
  const auto cache = workspace_valuation_cache(ctx.state);
  return export_ipc_excel(ctx.db(), ctx.user(), a.period_id, a.path, cache.get());
}

// Covers a whole project and passes no valuation cache, unlike the certificate export.
Status cmd_export_calendar_excel(CommandContext& ctx, const ExportCalendarExcelArgs& a) {
  return export_calendar_excel(ctx.db(), ctx.user(), a.project_id, a.path);
}

}  // namespace

void add_valuation_export_commands(std::vector<CommandSpec>& t) {
  // Both exports are marked reading() and take no version, unlike the commands that edit an
  // application.
  t.push_back(
      command<&cmd_export_ipc_excel>("export_ipc_excel", Gate::Session,
                                     "Writes the payment certificate workbook of a payment application to path.")
          .reading());
  t.push_back(command<&cmd_export_calendar_excel>("export_calendar_excel", Gate::Session,
                                                  "Writes the IPA/IPC calendar workbook to path.")
                  .reading());
}

}  // namespace corvane
