// What other areas may call of the QS tasks: the one write of a task, which
// the demo data also uses to seed tasks. The rest of repo/tasks/ is the
// area's own; scripts/check-layers.sh refuses another area's include of it.
#pragma once

#include <cstdint>

#include "auth/session.h"
#include "domain/tasks/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Checks (write access to "qs_calendar" with membership, title, repeat, date,
// until, a given id naming a task of the project) and stores the task in a
// transaction of its own under the version lock, with its audit event.
// Answers the task's id; the version is raised but not returned, so a caller
// saving several tasks reads the version before each.
Result<int32_t> write_qs_task(Connection& conn, const Session& session, int32_t project_id, int32_t expected_version,
                              const QsTask& task);

}  // namespace corvane
