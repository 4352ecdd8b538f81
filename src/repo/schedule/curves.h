// Curves from the schedule: each mapped bill's monthly cost in the preferred
// schedule version becomes its monthly percentages.
#pragma once

#include <cstdint>

#include "auth/session.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Checks write access itself (the contract-documents job calls it too). One
// transaction: the version bump, every bill's rewrite and the audit row.
// Answers the number of bills rewritten.
Result<int32_t> build_curves_from_schedule(Connection& conn, const Session& s, int32_t project_id,
                                           int32_t expected_version);

}  // namespace corvane
