// Monthly attendance: the grid of one calendar month and the cell edits that
// fill it, in the unit of each staff member's position.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "auth/session.h"
#include "domain/measure/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Live positions and staff, and the month's units and values per position
// (month as YYYY-MM). Rows of deleted staff still count: the month adds up.
Result<AttendanceMonth> load_attendance_month(Connection& conn, const Session& s, int32_t project_id,
                                              const std::string& month);

// Applies the edits in order in one transaction after the version lock; the
// first refused edit keeps none of them. Blank units remove the cell.
Status apply_attendance_edits(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                              const std::vector<AttendanceEdit>& edits);

}  // namespace corvane
