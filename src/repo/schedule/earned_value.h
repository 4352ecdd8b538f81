// Earned value of a project by month (planned value of the time distribution
// against the certified value, actual cost and payments) and the stored
// snapshots of chosen months. Read by the curves window, and by the reports,
// the cost dashboard and the refresh of issues, which pass the same checks.
#pragma once

#include <cstdint>
#include <string>

#include "auth/session.h"
#include "domain/schedule/earned_value.h"
#include "domain/schedule/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Read access to the BoQ, then to the payment applications (through the loaders).
Result<EvFigures> build_earned_value_rows(Connection& conn, const Session& s, int32_t project_id);

// Read access to the curves first, then what the rows check.
Result<EvView> build_earned_value_view(Connection& conn, const Session& s, int32_t project_id);

// Keeps one month's live figures in period_performance (one row per month,
// overwritten by a later store) in one versioned write with its audit event.
Status store_period_performance(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                                const std::string& month);

}  // namespace corvane
