// What other areas may call of measurement and actual cost: the cost
// categories and expenses, the expenses charged to items, and the measured
// quantities to a cut-off. The rest of repo/measure/ is the area's own;
// scripts/check-layers.sh refuses another area's include of it.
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

// The live inspection requests by date, then number, both as text.
Result<std::vector<Ir>> load_inspection_requests(Connection& conn, const Session& s, int32_t project_id);
// The live measurement sheets by date, then number, both as text.
Result<std::vector<Sheet>> load_measurement_sheets(Connection& conn, const Session& s, int32_t project_id);

// The project's live expenses by date then id.
Result<std::vector<ExpenseRow>> load_expenses(Connection& conn, const Session& s, int32_t project_id);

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

// Per BoQ item, what is approved by the cut-off: sheets approved by their own
// date or through their live approved IR (unless rejected), and approved IRs
// with an item that no live sheet speaks for. No access check.
Result<std::unordered_map<int32_t, Decimal>> sum_measured_qty_by_item(Connection& conn, int32_t project_id,
                                                                      const Date& cutoff);

// Inserts an expense without an id, updates the one named; answers its id.
Result<int32_t> upsert_expense(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                               const ExpenseRow& expense);

// Each inserts (no id) or updates under the version lock; answers the id.
Result<int32_t> upsert_inspection_request(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                                          const Ir& ir);
Result<int32_t> upsert_measurement_sheet(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                                         const Sheet& sheet);
Result<int32_t> upsert_position(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                                const Position& position);
Result<int32_t> upsert_staff_member(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                                    const StaffMember& staff);
// All the edits in one transaction, or none.
Status apply_attendance_edits(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                              const std::vector<AttendanceEdit>& edits);

}  // namespace corvane
