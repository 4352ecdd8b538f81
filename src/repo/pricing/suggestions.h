// Rate suggestions: up to three rates for each unpriced (or chosen) BoQ item,
// from the rate library and from priced items of the user's other projects,
// scored by item matching; and the acceptance of chosen rates as one
// undoable BoQ edit.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "auth/session.h"
#include "domain/pricing/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Without item ids, the non-summary items whose rate is zero; at most 500, in
// BoQ order. Candidates below `min_confidence` (at least 1) are dropped.
Result<std::vector<Suggestion>> suggest_rate_candidates(Connection& conn, const Session& session, int32_t project_id,
                                                        const std::optional<std::vector<int32_t>>& item_ids,
                                                        int32_t min_confidence);

Status accept_rates(Connection& conn, const Session& session, int32_t project_id, int32_t expected_version,
                    const std::vector<RatePair>& rates);

}  // namespace corvane
