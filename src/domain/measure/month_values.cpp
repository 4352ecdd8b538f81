/*
 * Keeps one running sum per position, so days may be added in any order, and rounds only when
 * writing the texts.
 */
#include "domain/measure/month_values.h"

#include "util/numbers.h"

namespace corvane {

void MonthValues::add(int32_t position_id, int64_t units_s, int64_t rate_s) {
  sums_[position_id] += quantity_from_scaled(units_s) * quantity_from_scaled(rate_s);
}

PositionValues MonthValues::written() const {
  PositionValues out;
  for (const auto& [id, sum] : sums_) out.emplace(std::to_string(id), format_money(sum));
  return out;
}

}  // namespace corvane
