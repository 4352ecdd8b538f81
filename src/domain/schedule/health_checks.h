// The fourteen quality checks of a schedule version: logic, leads, lags,
// relationship types, hard constraints, float, duration, dates, cost loading,
// missed tasks, the critical path test, CPLI and BEI. Pure: no storage.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/date.h"
#include "util/decimal.h"

namespace corvane {

struct HealthActivity {
  std::string ext_id;
  std::string kind;
  std::string status;
  std::string constraint_type;
  Decimal planned_hours;
  Decimal day_hours;
  std::optional<Decimal> float_hours;
  std::optional<Date> planned_finish, early_start, early_finish, actual_start, actual_finish;
  bool has_cost = false;
};

struct HealthRelationship {
  std::string pred_ext;
  std::string succ_ext;
  std::string kind;
  Decimal lag_hours;
};

struct HealthCheck {
  std::string key;
  std::string name;
  std::string threshold;
  int64_t count = 0;
  int64_t base = 0;
  Decimal value;
  bool pass = false;
};

// A "YYYY-MM-DD" date with nothing after it, read as a "%Y-%m-%d" pattern
// reads it; none otherwise.
std::optional<Date> parse_schedule_date(std::string_view text);

// The fourteen rows in their fixed order. Every division is guarded.
std::vector<HealthCheck> run_health_checks(const std::vector<HealthActivity>& activities,
                                           const std::vector<HealthRelationship>& relationships, const Date& data_date);

}  // namespace corvane
