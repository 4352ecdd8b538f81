// The contract and payment terms of one project: its row of `contracts`
// joined with its row of `project_settings`, read as a Terms record and
// written back whole under the project's version lock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "auth/session.h"
#include "domain/valuation/terms.h"
#include "repo/valuation/reads.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The stored terms without an access check; the callers make it.
// "Not found." when the project has no terms rows.
Result<Terms> read_terms(Connection& conn, int32_t project_id);

// A count of days from 0 to 3650; else "{label} must be between 0 and 3650 days.".
Result<int32_t> check_day_count(int32_t days, std::string_view label);

}  // namespace corvane
