// The thresholds window's read and save of the project's thresholds, the
// stored JSON text in project_settings (read by load_thresholds,
// repo/admin/reads.h).
#pragma once

#include <cstdint>

#include "auth/session.h"
#include "domain/control/records.h"
#include "repo/control/reads.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Read access to the thresholds window with membership, then the stored
// thresholds, the indices without trailing zeros.
Result<ThresholdsDto> get_thresholds(Connection& conn, const Session& s, int32_t project_id);

// Checks the values, then stores them under the version lock with an audit
// event holding the stored object before and after; keys it does not know
// are kept.
Status set_thresholds(Connection& conn, const Session& s, int32_t project_id, int32_t expected_version,
                      const ThresholdsDto& input);

}  // namespace corvane
