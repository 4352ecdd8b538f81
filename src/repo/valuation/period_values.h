// The header values of one payment application: cut-off, materials on site
// applied and certified, other deductions to date, certificate reference and
// notes. Which of them may change depends on the application's status.
#pragma once

#include <cstdint>

#include "auth/session.h"
#include "domain/valuation/records.h"
#include "repo/valuation/reads.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Writes the given values of a live application and returns the project's
// version after the change. Values left out keep what is stored.
Result<int32_t> write_period_values(Connection& conn, const Session& s, int32_t period_id, int32_t version,
                                    const PeriodValues& values);

// The window's edit: the writer above, answering the application's figures
// as the change left them.
// The write, then the patch valued from `cache` (see reads.h) when given.
Result<PeriodPatch> set_period_values(Connection& conn, const Session& s, int32_t period_id, int32_t version,
                                      const PeriodValues& values, ValuationCache* cache = nullptr);

}  // namespace corvane
