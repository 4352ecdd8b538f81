// Measurement sheets: the project's list, the writer that computes a sheet's
// quantity from its lines, deletion, and the measured quantity of each item
// up to a cut-off that the draft update and the audits read (in reads.h).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "auth/session.h"
#include "domain/measure/records.h"
#include "repo/measure/reads.h"
#include "util/date.h"
#include "util/decimal.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The live sheets by date, then number, both as text. Stored lines that
// cannot be read list as no lines; the stored quantity is kept.
Result<std::vector<Sheet>> load_measurement_sheets(Connection& conn, const Session& s, int32_t project_id);

// Validates and computes the quantity (the sent `qty` is ignored), then
// inserts (no id) or updates under the version lock; answers the sheet's id.
Result<int32_t> upsert_measurement_sheet(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                                         const Sheet& sheet);

Status delete_measurement_sheet(Connection& conn, const Session& s, int32_t id, int32_t version);

}  // namespace corvane
