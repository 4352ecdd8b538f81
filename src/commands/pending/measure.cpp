// Not built yet: measurement sheets, inspection requests and the draft update. The rows and
// argument records are final, so the front end's bindings are; each command answers "This command is not available
// yet." once its arguments are read and its gate passed. The area that builds them moves these rows, with their bodies,
// into its own file.
#include "commands/areas.h"
#include "commands/command.h"

namespace corvane {

#define LIST_IRS_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListIrsArgs, LIST_IRS_ARGS)

#define SAVE_IR_ARGS(F)               \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(AnyObject, ir, "ir")
CVZ_ARGS(SaveIrArgs, SAVE_IR_ARGS)

#define DELETE_IR_ARGS(F) \
  F(int32_t, id, "id")    \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteIrArgs, DELETE_IR_ARGS)

#define IMPORT_IRS_ARGS(F)            \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(std::string, path, "path")
CVZ_ARGS(ImportIrsArgs, IMPORT_IRS_ARGS)

#define LIST_SHEETS_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListSheetsArgs, LIST_SHEETS_ARGS)

#define SAVE_SHEET_ARGS(F)            \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(AnyObject, sheet, "sheet")
CVZ_ARGS(SaveSheetArgs, SAVE_SHEET_ARGS)

#define DELETE_SHEET_ARGS(F) \
  F(int32_t, id, "id")       \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteSheetArgs, DELETE_SHEET_ARGS)

#define UPDATE_DRAFT_ARGS(F)        \
  F(int32_t, period_id, "periodId") \
  F(int32_t, version, "version")    \
  F(Json, source, "source")
CVZ_ARGS(UpdateDraftArgs, UPDATE_DRAFT_ARGS)

void add_pending_measure_commands(std::vector<CommandSpec>& t) {
  t.push_back(pending<ListIrsArgs, std::vector<Unbuilt<"Ir">>>("list_irs", Gate::Session,
                                                               "The project's inspection requests."));
  t.push_back(pending<SaveIrArgs, int32_t>("save_ir", Gate::Session, "Saves an inspection request."));
  t.push_back(pending<DeleteIrArgs, void>("delete_ir", Gate::Session, "Deletes an inspection request."));
  t.push_back(pending<ImportIrsArgs, Unbuilt<"ImportCount">>("import_irs", Gate::Session,
                                                             "Imports inspection requests from a workbook."));
  t.push_back(pending<ListSheetsArgs, std::vector<Unbuilt<"Sheet">>>("list_sheets", Gate::Session,
                                                                     "The project's measurement sheets."));
  t.push_back(pending<SaveSheetArgs, int32_t>("save_sheet", Gate::Session,
                                              "Saves a measurement sheet with its dimension lines."));
  t.push_back(pending<DeleteSheetArgs, void>("delete_sheet", Gate::Session, "Deletes a measurement sheet."));
  t.push_back(pending<UpdateDraftArgs, Unbuilt<"DraftUpdate">>(
      "update_draft", Gate::Session, "Refreshes the draft payment application from one source."));
}

}  // namespace corvane
