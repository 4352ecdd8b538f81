// A project's thresholds: the stored JSON text in project_settings, its
// reader with defaults, and the window's read and save.
#pragma once

#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "auth/session.h"
#include "domain/control/records.h"
#include "repo/control/reads.h"
#include "util/decimal.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// A number (printed in its shortest plain form) or a text holding a decimal
// under `key` of an object; the default for anything else. Never fails.
Decimal read_threshold_value(const nlohmann::json& stored, std::string_view key, const Decimal& fallback);

// Read access to the thresholds window with membership, then the stored
// thresholds, the indices without trailing zeros.
Result<ThresholdsDto> get_thresholds(Connection& conn, const Session& s, int32_t project_id);

// Checks the values, then stores them under the version lock with an audit
// event holding the stored object before and after; keys it does not know
// are kept.
Status set_thresholds(Connection& conn, const Session& s, int32_t project_id, int32_t expected_version,
                      const ThresholdsDto& input);

}  // namespace corvane
