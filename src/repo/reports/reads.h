// What other areas may call of the reports: composing a catalogue report.
#pragma once

#include <cstdint>
#include <string_view>

#include "auth/session.h"
#include "domain/reports/records.h"
#include "domain/reports/report.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// One catalogue report of one project, whole or not at all: "Unknown report."
// for a key outside the catalogue (matched exactly), then the access check of
// the report's window with membership, then the report's builder.
Result<ReportDoc> compose_report(Connection& conn, const Session& s, int32_t project_id, std::string_view key,
                                 const ReportParams& params);

}  // namespace corvane
