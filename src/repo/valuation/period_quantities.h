// The applied and certified quantities to date of a payment application's
// items. Every source of quantities (the application window, the draft
// updates, the time-related items, milestone claims, the demo projects)
// writes through write_period_quantities, so the status gates, the rule on
// negative quantities and the audit trail hold whoever writes.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "auth/session.h"
#include "domain/valuation/records.h"
#include "repo/valuation/reads.h"
#include "util/decimal.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// By item, the value to the cent that an edited applied quantity stands for.
using ExactValues = std::unordered_map<int32_t, Decimal>;

// write_period_quantities (reads.h) for edits of applied quantities of which
// some carry their value to the cent, where a 4-place quantity times the rate
// cannot give it.
Result<int32_t> write_period_quantities_valued(Connection& conn, const Session& s, int32_t period_id,
                                               int32_t expected_version, const std::vector<QtyEdit>& edits,
                                               const ExactValues& exact);

// The application window's edit: the writer above, answering what the edit
// changed with the project's version as the change left it.
// The write, then its patch; with `cache` (see reads.h), the write starts
// from the state kept there and keeps the state it made.
Result<PeriodPatch> set_period_quantities(Connection& conn, const Session& s, int32_t period_id,
                                          int32_t expected_version, const std::vector<QtyEdit>& edits,
                                          ValuationCache* cache = nullptr);

}  // namespace corvane
