// Time-related preliminaries: items valued on the "time" basis earn their
// quantity in proportion to the contract months that have run by an
// application's cut-off. The quantities are written as applied quantities
// through the quantity writer, so its gates and audit trail hold.
#pragma once

#include <cstdint>
#include <vector>

#include "auth/session.h"
#include "domain/valuation/records.h"
#include "domain/valuation/valuation.h"
#include "util/date.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Whole contract months from `from` to `to`, the month of `from` counting
// once the day of month is reached again; day numbers are compared as they
// are, with no allowance for short months.
int32_t contract_months(const Date& from, const Date& to);

// One applied-quantity edit per time-related item, in item order, its `qty`
// the cumulative to date. Fails only when a product leaves the decimal range.
Result<std::vector<QtyEdit>> time_related_edits(const ItemList& items, const Date& start, const Date& completion,
                                                const Date& cutoff);

// Fills the applied quantities of the application's time-related items and
// answers how many were written; 0, with nothing written and no version
// compared, when the project has none. An item's quantity never falls below
// what an earlier application sent out has certified of it.
Result<int32_t> apply_time_related_items(Connection& conn, const Session& s, int32_t period_id,
                                         int32_t expected_version);

}  // namespace corvane
