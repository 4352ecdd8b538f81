// The breakdown an issued certificate keeps beside its lines: read back for
// its detail, cleared when it is reopened or certified anew.
#pragma once

#include <cstdint>
#include <optional>

#include "domain/valuation/breakdown.h"
#include "domain/valuation/terms.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The rows and bills application `period_id` was issued with; none when it
// keeps none (it is not certified, or nothing was there to keep).
Result<std::optional<PeriodBreakdown>> read_issued_breakdown(Connection& conn, int32_t period_id);

// The terms application `period_id` was issued under (its contract type,
// materials on site, dates and the rest); none when it keeps none (it is not
// certified or paid, or was certified before its terms were kept).
Result<std::optional<Terms>> read_issued_terms(Connection& conn, int32_t period_id);

// Drops what the application keeps as issued, lines and rows, so that it is
// valued from today's BoQ and terms until it is certified again.
Status forget_issued_figures(Connection& conn, int32_t period_id);

}  // namespace corvane
