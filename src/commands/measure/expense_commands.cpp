// Commands of the expenses window: the actual cost of a project and the cost
// categories it is booked under.
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/measure/expenses.h"

namespace corvane {

// Puts the repository's expense and cost-category functions behind four named commands. An
// argument list gives the type, member and JSON key of what a command takes, and CVZ_ARGS makes
// the record from it. A cmd_ function unpacks that record, adds the context's database and, except
// for the categories, its user, and hands back the repository's result unchanged. The adder at the
// end ties the functions to their command names.
#define LIST_EXPENSES_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListExpensesArgs, LIST_EXPENSES_ARGS)

#define COST_CATEGORIES_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(CostCategoriesArgs, COST_CATEGORIES_ARGS)

#define SAVE_EXPENSE_ARGS(F)          \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(ExpenseRow, expense, "expense")
CVZ_ARGS(SaveExpenseArgs, SAVE_EXPENSE_ARGS)

#define DELETE_EXPENSE_ARGS(F) \
  F(int32_t, id, "id")         \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteExpenseArgs, DELETE_EXPENSE_ARGS)

namespace {

Result<std::vector<ExpenseRow>> cmd_list_expenses(CommandContext& ctx, const ListExpensesArgs& a) {
  return load_expenses(ctx.db(), ctx.user(), a.project_id);
}

// A signed-in session is enough: the categories are no project data.
Result<std::vector<CostCategory>> cmd_cost_categories(CommandContext& ctx, const CostCategoriesArgs& a) {
  return list_cost_categories(ctx.db(), a.project_id);
}

// The sent version is passed on without being compared here; the number returned comes straight
// from upsert_expense.
Result<int32_t> cmd_save_expense(CommandContext& ctx, const SaveExpenseArgs& a) {
  return upsert_expense(ctx.db(), ctx.user(), a.project_id, a.version, a.expense);
}

// The record holds the row's id and no project id, so delete_expense has only the row to go by.
Status cmd_delete_expense(CommandContext& ctx, const DeleteExpenseArgs& a) {
  return delete_expense(ctx.db(), ctx.user(), a.id, a.version);
}

}  // namespace

void add_measure_expense_commands(std::vector<CommandSpec>& t) {
  // The two rows that load data carry reading(); the save and delete rows below do not.
  t.push_back(command<&cmd_list_expenses>("list_expenses", Gate::Session, "The project's expenses.").reading());
  t.push_back(command<&cmd_cost_categories>("cost_categories", Gate::Session, "The cost categories.").reading());
  t.push_back(command<&cmd_save_expense>("save_expense", Gate::Session, "Saves an expense."));
  t.push_back(command<&cmd_delete_expense>("delete_expense", Gate::Session, "Deletes an expense."));
}

}  // namespace corvane
