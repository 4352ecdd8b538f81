// Payment milestones: the list with each linked item's value and its applied
// and certified quantities in the latest application, the saves and
// deletions, and the claim that applies (or certifies) the item's full
// quantity in the current application.
#pragma once

#include <cstdint>
#include <vector>

#include "auth/session.h"
#include "domain/change/milestone_records.h"
#include "domain/valuation/records.h"
#include "repo/change/reads.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Creates (no id) or changes a milestone; answers its id. value, claimed and
// certified are ignored.
Result<int32_t> save_milestone(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                               const Milestone& m);

Status delete_milestone(Connection& conn, const Session& s, int32_t id, int32_t version);

// Writes the linked item's BoQ quantity as the cumulative applied quantity of
// the highest-numbered draft application (Applied) or the certified quantity
// of the highest-numbered submitted one (Certified), through the
// applications' own quantity writer. An unevidenced claim asks first
// ("CONFIRM: ...") unless `confirm`.
Status claim_milestone(Connection& conn, const Session& s, int32_t id, int32_t version, Which which, bool confirm);

}  // namespace corvane
