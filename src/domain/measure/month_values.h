// The value of a month of attendance per position: every day's units times
// the position's rate, added exactly, and the month's sum rounded once to
// cents (rounding each day first would lose or invent cents).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "domain/measure/records.h"
#include "util/decimal.h"

namespace corvane {

class MonthValues {
 public:
  // Units and rate as stored (ten-thousandths).
  void add(int32_t position_id, int64_t units_s, int64_t rate_s);
  // Each position's sum rounded half away from zero, with two decimals.
  PositionValues written() const;

 private:
  std::unordered_map<int32_t, Decimal> sums_;
};

}  // namespace corvane
