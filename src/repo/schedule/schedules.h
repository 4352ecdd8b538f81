// The schedule versions of a project: the list, the baseline mark and
// deletion. Deleting removes a version for good, with its rows by cascade.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "auth/session.h"
#include "domain/schedule/records.h"
#include "repo/schedule/reads.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The project of a live schedule; "Schedule not found." otherwise.
Result<int32_t> schedule_project_id(Connection& conn, int32_t schedule_id);

Status set_schedule_baseline(Connection& conn, const Session& s, int32_t schedule_id, int32_t version);
Status delete_schedule(Connection& conn, const Session& s, int32_t schedule_id, int32_t version);

}  // namespace corvane
