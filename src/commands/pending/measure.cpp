// Not built yet: measurement sheets, inspection requests, the draft update, attendance and expenses. The rows and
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

#define ATTENDANCE_MONTH_ARGS(F)      \
  F(int32_t, project_id, "projectId") \
  F(std::string, month, "month")
CVZ_ARGS(AttendanceMonthArgs, ATTENDANCE_MONTH_ARGS)

#define SAVE_POSITION_ARGS(F)         \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(AnyObject, position, "position")
CVZ_ARGS(SavePositionArgs, SAVE_POSITION_ARGS)

#define SAVE_STAFF_ARGS(F)            \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(AnyObject, staff, "staff")
CVZ_ARGS(SaveStaffArgs, SAVE_STAFF_ARGS)

#define DELETE_STAFF_ARGS(F) \
  F(int32_t, id, "id")       \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteStaffArgs, DELETE_STAFF_ARGS)

#define SET_ATTENDANCE_ARGS(F)        \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(Json, edits, "edits")
CVZ_ARGS(SetAttendanceArgs, SET_ATTENDANCE_ARGS)

#define LIST_EXPENSES_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListExpensesArgs, LIST_EXPENSES_ARGS)

#define COST_CATEGORIES_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(CostCategoriesArgs, COST_CATEGORIES_ARGS)

#define SAVE_EXPENSE_ARGS(F)          \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(AnyObject, expense, "expense")
CVZ_ARGS(SaveExpenseArgs, SAVE_EXPENSE_ARGS)

#define DELETE_EXPENSE_ARGS(F) \
  F(int32_t, id, "id")         \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteExpenseArgs, DELETE_EXPENSE_ARGS)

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
  t.push_back(pending<AttendanceMonthArgs, Unbuilt<"AttendanceMonth">>(
      "attendance_month", Gate::Session, "Positions, staff and attendance of one month (month as YYYY-MM)."));
  t.push_back(pending<SavePositionArgs, int32_t>("save_position", Gate::Session, "Saves a manpower position."));
  t.push_back(pending<SaveStaffArgs, int32_t>("save_staff", Gate::Session, "Saves a staff member."));
  t.push_back(pending<DeleteStaffArgs, void>("delete_staff", Gate::Session, "Deletes a staff member."));
  t.push_back(pending<SetAttendanceArgs, void>("set_attendance", Gate::Session, "Sets attendance entries."));
  t.push_back(pending<ListExpensesArgs, std::vector<Unbuilt<"ExpenseRow">>>("list_expenses", Gate::Session,
                                                                            "The project's expenses."));
  t.push_back(pending<CostCategoriesArgs, std::vector<Unbuilt<"CostCategory">>>("cost_categories", Gate::Session,
                                                                                "The cost categories."));
  t.push_back(pending<SaveExpenseArgs, int32_t>("save_expense", Gate::Session, "Saves an expense."));
  t.push_back(pending<DeleteExpenseArgs, void>("delete_expense", Gate::Session, "Deletes an expense."));
}

}  // namespace corvane
