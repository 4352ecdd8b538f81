// The applied and certified quantities to date of a payment application's
// items. Every source of quantities (the application window, the draft
// updates, the time-related items, milestone claims, the demo projects)
// writes through write_period_quantities, so the status gates, the rule on
// negative quantities and the audit trail hold whoever writes.
#pragma once

#include <cstdint>
#include <vector>

#include "auth/session.h"
#include "domain/valuation/records.h"
#include "repo/valuation/reads.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The application window's edit: the writer above, answering what the edit
// changed with the project's version as the change left it.
Result<PeriodPatch> set_period_quantities(Connection& conn, const Session& s, int32_t period_id,
                                          int32_t expected_version, const std::vector<QtyEdit>& edits);

}  // namespace corvane
