// The health check of one schedule version: its fourteen quality checks beside
// the QS metrics that tie the schedule to the BoQ (items of unmapped bills,
// bills without curves, cost loaded against the BoQ total). Reads only; the
// reports build their schedule health report from the same view.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "auth/session.h"
#include "domain/schedule/health_checks.h"
#include "domain/schedule/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Read access to the health check, then the BoQ, then (through the
// distribution view) the time distribution. Without a schedule id the newest
// live version is checked; none is not an error.
Result<HealthView> build_health_view(Connection& conn, const Session& s, int32_t project_id,
                                     std::optional<int32_t> schedule_id);

struct ScheduleBasis {
  std::optional<std::string> data_date;
  int64_t cost_c = 0;
};
// "Not found." when the row is gone.
Result<ScheduleBasis> read_schedule_basis(Connection& conn, int32_t schedule_id);
// The listing row read directly, with the cost text given; none without a row.
Result<std::optional<ScheduleRow>> read_schedule_row(Connection& conn, int32_t schedule_id, const std::string& cost);

Result<std::vector<HealthActivity>> load_health_activities(Connection& conn, int32_t schedule_id);
Result<std::vector<HealthRelationship>> load_health_relationships(Connection& conn, int32_t schedule_id);

}  // namespace corvane
