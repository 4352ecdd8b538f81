// Two reads over other areas' views: the item-by-item comparison of two
// payment applications of one project, and the bills of several projects set
// side by side with totals kept per currency.
#pragma once

#include <cstdint>
#include <vector>

#include "auth/session.h"
#include "domain/tasks/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Both details load first (their own access checks), then the two must share
// a project and the user must read "health_check" there. Every change is B
// minus A; rows by the size of their value change, largest first. Sides in
// two currencies have no value change (empty text), their rows in item order.
Result<ForensicView> build_forensic_view(Connection& conn, const Session& session, int32_t period_a, int32_t period_b,
                                         bool certified);

// For each project in the order given (twice when given twice): each bill's
// original, variations, revised and certified to date in the latest
// certified or paid application; then one total per currency, by currency.
Result<ConsolidatedView> build_consolidated_view(Connection& conn, const Session& session,
                                                 const std::vector<int32_t>& project_ids);

}  // namespace corvane
