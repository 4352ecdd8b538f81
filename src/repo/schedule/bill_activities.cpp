/*
 * Picks the schedule a project works from, reads its monthly activity costs and works out which
 * activities belong to each mapped bill. Bills are matched either through activity codes or by
 * walking down the WBS tree, and both ways give a set of activity ids per bill. Those sets and the
 * loaded costs then meet in the monthly sum, so both must come from the same schedule id. The
 * tables are read into memory first and matched there, without a query per bill.
 */
#include "repo/schedule/bill_activities.h"

#include <map>

#include "repo/common/rows.h"
#include "util/numbers.h"

namespace corvane {

// The sort puts a baseline ahead of any version number: with live versions 1, 2 and 3, a baseline
// 1 is chosen, and without a baseline 3 is. A project with no live schedule gives an empty
// optional, not an error.
Result<std::optional<int32_t>> preferred_schedule_id(Connection& conn, int32_t project_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT id FROM schedules WHERE project_id = ?1 AND deleted_at IS NULL "
                                          "ORDER BY is_baseline DESC, version DESC LIMIT 1",
                                          project_id));
  CVZ_TRY_ASSIGN(const bool row, st.step());
  if (!row) return std::optional<int32_t>();
  CVZ_TRY_ASSIGN(const int32_t id, st.checked_int32(0));
  return std::optional<int32_t>(id);
}

// The query sets no order, and a month may occur more than once for an activity;
// sum_activity_costs_by_month sorts and merges.
Result<ActivityCostMonths> load_activity_cost_months(Connection& conn, int32_t schedule_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT activity_ext, month, cost_c FROM schedule_cost_months WHERE "
                                          "schedule_id = ?1",
                                          schedule_id));
  ActivityCostMonths out;
  CVZ_TRY_STATUS(for_each_row(st, [&] { out[st.text(0)].emplace_back(st.text(1), money_from_cents(st.int64(2))); }));
  return out;
}

namespace {

// An activity carrying two of a bill's values is counted once, since the result is a set. Two
// bills that name the same value both receive its activities.
Result<BillActivities> by_code(Connection& conn, int32_t schedule_id, std::string_view code_type,
                               const std::vector<BillMap>& bills) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT activity_ext, value FROM schedule_codes WHERE schedule_id = ?1 AND "
                                          "type_name = ?2",
                                          schedule_id, code_type));
  // value -> the activities carrying it
  std::unordered_map<std::string, std::vector<std::string>> coded;
  CVZ_TRY_STATUS(for_each_row(st, [&] { coded[st.text(1)].push_back(st.text(0)); }));
  BillActivities out;
  for (const auto& bill : bills) {
    const std::unordered_set<std::string> keys(bill.keys.begin(), bill.keys.end());
    std::unordered_set<std::string> acts;
    for (const auto& key : keys) {
      if (auto it = coded.find(key); it != coded.end()) acts.insert(it->second.begin(), it->second.end());
    }
    // The entry is written even when nothing matched, so a bill without activities is present with
    // an empty set.
    out[bill.bill_id] = std::move(acts);
  }
  return out;
}

Result<BillActivities> by_wbs(Connection& conn, int32_t schedule_id, const std::vector<BillMap>& bills) {
  std::unordered_map<std::string, std::vector<std::string>> children;
  {
    CVZ_TRY_ASSIGN(Statement st,
                   conn.query("SELECT ext_id, parent_ext FROM schedule_wbs WHERE schedule_id = ?1", schedule_id));
    CVZ_TRY_STATUS(for_each_row(st, [&] {
      // A node without a parent is a root and is nobody's child. It is still reached when a bill
      // names it directly.
      if (!st.is_null(1)) children[st.text(1)].push_back(st.text(0));
    }));
  }
  // WBS node -> the activities directly under it
  std::unordered_map<std::string, std::vector<std::string>> under;
  {
    CVZ_TRY_ASSIGN(Statement st,
                   conn.query("SELECT ext_id, wbs_ext FROM schedule_activities WHERE schedule_id = ?1", schedule_id));
    CVZ_TRY_STATUS(for_each_row(st, [&] {
      if (!st.is_null(1)) under[st.text(1)].push_back(st.text(0));
    }));
  }
  BillActivities out;
  for (const auto& bill : bills) {
    // Each node is expanded once, so loops in the parent links end.
    std::unordered_set<std::string> reached;
    // Starts from all the bill's nodes at once. If A holds B and B holds C, the key A reaches A, B
    // and C; naming B as well adds nothing, because it is already in the set when met again.
    std::vector<std::string> stack(bill.keys.begin(), bill.keys.end());
    while (!stack.empty()) {
      std::string node = std::move(stack.back());
      stack.pop_back();
      if (!reached.insert(node).second) continue;
      if (auto it = children.find(node); it != children.end()) {
        stack.insert(stack.end(), it->second.begin(), it->second.end());
      }
    }
    // Activities are gathered after the walk, from the named nodes as well as those below them.
    std::unordered_set<std::string> acts;
    for (const auto& node : reached) {
      if (auto it = under.find(node); it != under.end()) acts.insert(it->second.begin(), it->second.end());
    }
    out[bill.bill_id] = std::move(acts);
  }
  return out;
}

}  // namespace

Result<BillActivities> resolve_bill_activities(Connection& conn, int32_t schedule_id, MapBy map_by,
                                               std::string_view code_type, const std::vector<BillMap>& bills) {
  if (map_by == MapBy::Code) return by_code(conn, schedule_id, code_type, bills);
  return by_wbs(conn, schedule_id, bills);
}

// The ordered map gives the ascending months. If one activity costs 100 in the first month and 50
// in the second, and another 30 in the second, the result is 100 and 80. Activities without costs
// are passed over, and months without costs are not filled in.
MonthlyCost sum_activity_costs_by_month(const ActivityCostMonths& costs,
                                        const std::unordered_set<std::string>& activities) {
  std::map<std::string, Decimal> months;
  for (const auto& activity : activities) {
    auto it = costs.find(activity);
    if (it == costs.end()) continue;
    for (const auto& [month, cost] : it->second) {
      auto& sum = months[month];
      sum = sum + cost;
    }
  }
  return {months.begin(), months.end()};
}

}  // namespace corvane
