// The time distribution's arithmetic: the monthly percentages a curve shape or
// a schedule's cost loading gives, and the planned value of distribution lines
// by month. Pure: no storage.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/schedule/records.h"
#include "util/decimal.h"

namespace corvane {

// (month key, percentage) in the order they are stored.
using MonthPercentages = std::vector<std::pair<std::string, Decimal>>;
// (month key, amount) in ascending key order.
using MonthAmountList = std::vector<std::pair<std::string, Decimal>>;

// One bill, or one item with percentages of its own, and the amount its
// percentages spread.
struct DistributionLine {
  std::optional<int32_t> bill_id{};
  std::optional<int32_t> item_id{};
  std::string label{};
  Decimal amount{};
  MonthPercentages months{};  // ascending month key, 4-place percentages
  std::optional<CurveSource> source{};
  bool deleted = false;  // an item deleted from the BoQ since: shown, worth nothing
};

// "front", "back", "s"; anything else spreads evenly. Each month carries the
// difference of two cumulative percentages rounded to 4 places and the last
// closes at 100, so the months add up to exactly 100. At most 600 months.
MonthPercentages shape_month_percentages(std::string_view shape, std::string_view first, std::string_view last);

// The months' shares of the total cost, by the same cumulative rounding; empty
// for no months or a zero total. Months of zero share keep their entry.
MonthPercentages cost_months_to_percentages(const MonthAmountList& costs);

// amount × percentage ÷ 100 summed per month and rounded once per month, half
// away from zero, in ascending month order.
MonthAmountList planned_value_by_month(const std::vector<DistributionLine>& lines);

// Planned value a view of at most 600 months cannot show: the first month
// after the last one shown, and the planned value from it on.
struct MonthsCut {
  std::string first_month;
  Decimal left_out;
};
// None when no planned month lies after `last_shown` (text order).
std::optional<MonthsCut> planned_after(const MonthAmountList& planned, std::string_view last_shown);

}  // namespace corvane
