// The contract and payment terms of one project: its row of `contracts`
// joined with its row of `project_settings`, read as a Terms record and
// written back whole under the project's version lock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "auth/session.h"
#include "domain/valuation/terms.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// A count of days from 0 to 3650; else "{label} must be between 0 and 3650 days.".
Result<int32_t> check_day_count(int32_t days, std::string_view label);

// Read access to `projects` with membership, then the stored terms;
// "Not found." when the project has no terms rows.
Result<Terms> load_terms(Connection& conn, const Session& s, int32_t project_id);

// Checks and stores a whole Terms record in a transaction of its own,
// raising the project's version; returns the new version.
Result<int32_t> save_terms(Connection& conn, const Session& s, int32_t project_id, int32_t expected_version,
                           Terms terms);

// The same save, joining a transaction the caller already holds, so that a
// caller can make the terms part of a larger change.
Result<int32_t> save_terms_in_transaction(Connection& conn, const Session& s, int32_t project_id,
                                          int32_t expected_version, Terms terms);

}  // namespace corvane
