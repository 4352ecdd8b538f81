// The look-up with which the writers of payment applications find an
// application's project once they have found it live, beside the loaders of
// the views (reads.h; the views themselves are in views.h).
#pragma once

#include <cstdint>

#include "repo/valuation/reads.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The project of an application, deleted or not. Writers call it after they
// have found the application live, to read back the project's version.
Result<int32_t> period_project_id(Connection& conn, int32_t period_id);

}  // namespace corvane
