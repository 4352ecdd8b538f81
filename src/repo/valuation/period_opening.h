// Opening a project's next payment application and withdrawing its last one.
// Applications follow one another: each new draft takes the next number, a
// cut-off after the previous one and the previous certified quantities.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "auth/session.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Opens the next application as a draft and returns its id. A blank or
// missing cut-off lets the project's cut-off rule decide.
Result<int32_t> open_next_period(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                                 const std::optional<std::string>& cutoff);

// Soft-deletes the last live application while it is a draft or a past
// certificate; its quantities and payments go out of sight with it.
Status delete_last_period(Connection& conn, const Session& s, int32_t period_id, int32_t version);

}  // namespace corvane
