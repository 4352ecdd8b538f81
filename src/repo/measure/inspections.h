// Inspection requests: the project's list, the one writer every save goes
// through (the window, the workbook import, the demo data) and deletion,
// which unlinks the sheets that pointed to the request.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "auth/session.h"
#include "domain/measure/records.h"
#include "repo/project_write.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The live requests by date, then number, both as text.
Result<std::vector<Ir>> load_inspection_requests(Connection& conn, const Session& s, int32_t project_id);

// A request as it will be stored: its fields checked, trimmed and scaled.
struct CheckedIr {
  Ir ir;  // as given; the audit's after image
  std::string no, location, date;
  std::optional<std::string> approved;  // an approved request without one takes its date
  int64_t qty_s = 0;
};

// The checks of a save, short of access and the version lock.
Result<CheckedIr> check_inspection_request(Connection& conn, int32_t project_id, const Ir& ir);

// Inserts (no id) or updates a checked request inside a project write, with
// its audit row; answers the request's id.
Result<int32_t> store_inspection_request(ProjectWrite& w, const Session& s, const CheckedIr& checked);

// Validates, then inserts (no id) or updates under the version lock in a
// transaction of its own; answers the request's id.
Result<int32_t> upsert_inspection_request(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                                          const Ir& ir);

Status delete_inspection_request(Connection& conn, const Session& s, int32_t id, int32_t version);

}  // namespace corvane
