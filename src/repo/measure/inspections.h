// Inspection requests: the project's list, the one writer every save goes
// through (the window, the workbook import, the demo data) and deletion,
// which unlinks the sheets that pointed to the request.
#pragma once

#include <cstdint>
#include <vector>

#include "auth/session.h"
#include "domain/measure/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The live requests by date, then number, both as text.
Result<std::vector<Ir>> load_inspection_requests(Connection& conn, const Session& s, int32_t project_id);

// Validates, then inserts (no id) or updates under the version lock in a
// transaction of its own; answers the request's id.
Result<int32_t> upsert_inspection_request(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                                          const Ir& ir);

Status delete_inspection_request(Connection& conn, const Session& s, int32_t id, int32_t version);

}  // namespace corvane
