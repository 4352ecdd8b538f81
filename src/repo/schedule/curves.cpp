/*
 * Turns the monthly activity costs of the project's schedule into percentage curves for its mapped
 * bills and stores them as the time distribution. The schedule, mapping, costs and activities are
 * read first, and the rows are then replaced inside one project write together with an audit
 * entry.
 */
#include "repo/schedule/curves.h"

#include <unordered_set>

#include "app/module_keys.h"
#include "domain/schedule/distribution.h"
#include "repo/project_write.h"
#include "repo/schedule/bill_activities.h"
#include "repo/schedule/distribution.h"
#include "repo/schedule/mapping.h"

namespace corvane {
namespace {

Result<std::unordered_set<int32_t>> live_bill_ids(Connection& conn, int32_t project_id) {
  CVZ_TRY_ASSIGN(Statement st,
                 conn.query("SELECT id FROM bills WHERE project_id = ?1 AND deleted_at IS NULL", project_id));
  std::unordered_set<int32_t> ids;
  while (true) {
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (!row) break;
    ids.insert(st.int32(0));
  }
  return ids;
}

}  // namespace

// Returns the number of bills rewritten. Of five mapped bills, one deleted and one without costs,
// three are rewritten and 3 is returned.
Result<int32_t> build_curves_from_schedule(Connection& conn, const Session& s, int32_t project_id,
                                           int32_t expected_version) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::TimeDistribution, Access::Write, true, project_id));
  CVZ_TRY_ASSIGN(const std::optional<int32_t> schedule_id, preferred_schedule_id(conn, project_id));
  // A missing schedule and an empty mapping are refused separately, before the write begins, so
  // the user learns which step to do first.
  if (!schedule_id) return CommandError::invalid("Import a schedule (XER file) first.");
  CVZ_TRY_ASSIGN(const ScheduleMapping mapping, load_schedule_mapping(conn, project_id));
  if (mapping.bills.empty())
    return CommandError::invalid("Map the schedule to bills first (Schedule import \xE2\x86\x92 mapping).");
  CVZ_TRY_ASSIGN(const ActivityCostMonths costs, load_activity_cost_months(conn, *schedule_id));
  CVZ_TRY_ASSIGN(const BillActivities bills,
                 resolve_bill_activities(conn, *schedule_id, mapping.map_by, mapping.code_type, mapping.bills));

  return with_project_write(conn, project_id, expected_version, [&](ProjectWrite& w) -> Result<int32_t> {
    // A stored map may name bills deleted since or never of this project:
    // writing their rows would fail the run or plant rows under another
    // project's bill, so only the project's live bills are rewritten.
    CVZ_TRY_ASSIGN(const std::unordered_set<int32_t> live, live_bill_ids(conn, project_id));
    int32_t count = 0;
    for (const auto& [bill_id, activities] : bills) {
      if (!live.contains(bill_id)) continue;
      const MonthPercentages pct = cost_months_to_percentages(sum_activity_costs_by_month(costs, activities));
      // A bill with no percentages keeps the distribution it had; rewriting it with an empty list
      // would not be the same.
      if (pct.empty()) continue;
      CVZ_TRY_STATUS(
          rewrite_distribution_rows(conn, project_id, TargetRef{bill_id, std::nullopt}, pct, CurveSource::Schedule));
      ++count;
    }
    // The audit entry is written even when no bill was rewritten, and its failure fails the run.
    CVZ_TRY_STATUS(w.audit(s, "time_distribution", std::nullopt, "from_schedule", std::nullopt,
                           nlohmann::json{{"bills", count}, {"schedule", *schedule_id}}));
    return count;
  });
}

}  // namespace corvane
