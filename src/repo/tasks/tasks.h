// Deleting QS tasks and marking their occurrences done or not done; the save
// is in reads.h, which the demo data shares.
#pragma once

#include <cstdint>
#include <string>

#include "repo/tasks/reads.h"

namespace corvane {

// Soft deletion; a deleted task of the project may be deleted again.
Status delete_qs_task(Connection& conn, const Session& session, int32_t project_id, int32_t expected_version,
                      int32_t task_id);

// One mark per task and date: the first mark stays, undone removes it.
Status set_qs_task_done(Connection& conn, const Session& session, int32_t project_id, int32_t expected_version,
                        int32_t task_id, const std::string& date, bool done);

}  // namespace corvane
