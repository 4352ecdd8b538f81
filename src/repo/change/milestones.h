// Payment milestones: the list with each linked item's value and its applied
// and certified quantities in the latest application, the saves and
// deletions. The claim writes into an application, so it is the
// valuation's (claim_milestone, repo/valuation/reads.h).
#pragma once

#include <cstdint>
#include <vector>

#include "auth/session.h"
#include "domain/change/milestone_records.h"
#include "repo/change/reads.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Creates (no id) or changes a milestone; answers its id. value, claimed and
// certified are ignored.
Result<int32_t> save_milestone(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                               const Milestone& m);

Status delete_milestone(Connection& conn, const Session& s, int32_t id, int32_t version);

}  // namespace corvane
