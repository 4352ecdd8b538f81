// The mapping screen, computed afresh on every call from the preferred
// schedule version and the saved mapping.
#pragma once

#include <cstdint>

#include "auth/session.h"
#include "domain/schedule/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

Result<MappingView> build_mapping_view(Connection& conn, const Session& s, int32_t project_id);

}  // namespace corvane
