// Actual cost: expenses booked to a cost category and optionally to one BoQ
// item, and the categories a project sees (the global ones and its own).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "auth/session.h"
#include "domain/measure/records.h"
#include "util/date.h"
#include "util/decimal.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The global categories and the project's own, by sort then name. No access
// check: a category list is no project data.
Result<std::vector<CostCategory>> list_cost_categories(Connection& conn, int32_t project_id);

// The project's live expenses by date then id.
Result<std::vector<ExpenseRow>> load_expenses(Connection& conn, const Session& s, int32_t project_id);

// Inserts an expense without an id, updates the one named; answers its id.
Result<int32_t> upsert_expense(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                               const ExpenseRow& expense);

// Soft-deletes a live expense.
Status delete_expense(Connection& conn, const Session& s, int32_t expense_id, int32_t version);

// One expense as the cost-plus valuation and the commercial audit read it.
struct ExpenseActual {
  std::string status;
  Decimal actual;  // two places
  Date date;
};
// Live expenses charged to an item, per item, unfiltered by status or date
// (the callers apply their cut-off); a row whose date does not read as
// YYYY-MM-DD is left out. No access check.
Result<std::unordered_map<int32_t, std::vector<ExpenseActual>>> load_expense_actuals_by_item(Connection& conn,
                                                                                             int32_t project_id);

}  // namespace corvane
