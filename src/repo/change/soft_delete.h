// The deletion the change records share: a live record of a project is
// marked deleted under the project's version lock, with no audit event.
#pragma once

#include <cstdint>

#include "app/module_keys.h"
#include "auth/session.h"
#include "repo/project_write.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// "Record not found." for a missing or already deleted record, then write
// access to `module` with membership, then the version lock.
Status soft_delete_record(Connection& conn, const Session& s, RecordTable table, WindowKey module, int32_t id,
                          int32_t version);

}  // namespace corvane
