// Which schedule version a project works from, which of its activities belong
// to each mapped bill, and what they cost month by month. Read-only; the
// callers have checked access.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "domain/schedule/records.h"
#include "util/decimal.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// activity external id -> (month key, cost) pairs in reading order.
using ActivityCostMonths = std::unordered_map<std::string, std::vector<std::pair<std::string, Decimal>>>;
// bill id -> the external ids of its activities.
using BillActivities = std::unordered_map<int32_t, std::unordered_set<std::string>>;
// (month key, amount) in ascending key order.
using MonthlyCost = std::vector<std::pair<std::string, Decimal>>;

// The baseline when there is one, else the highest live version.
Result<std::optional<int32_t>> preferred_schedule_id(Connection& conn, int32_t project_id);
Result<ActivityCostMonths> load_activity_cost_months(Connection& conn, int32_t schedule_id);
// "code" maps by the values of `code_type`; anything else by WBS node and
// everything below it. One entry per bill, the later of a repeated bill winning.
Result<BillActivities> resolve_bill_activities(Connection& conn, int32_t schedule_id, MapBy map_by,
                                               std::string_view code_type, const std::vector<BillMap>& bills);
MonthlyCost sum_activity_costs_by_month(const ActivityCostMonths& costs,
                                        const std::unordered_set<std::string>& activities);

}  // namespace corvane
