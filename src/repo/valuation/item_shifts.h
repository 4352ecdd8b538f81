// The applications past draft that a proposed change of BoQ items' rates or
// quantities would move, and the items an issued certificate counts, for the
// question a writer asks before it writes.
#pragma once

#include <cstdint>
#include <vector>

#include "auth/session.h"
#include "domain/valuation/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

class ValuationCache;  // app/valuation_cache.h

// Both reads are open, with membership, to a reader of "payment_applications"
// and to whoever may write item rates ("boq", "quotations", "rate_analysis",
// "boq_pricing"): the writer must be asked whether or not it may see the
// applications themselves.

// A quantity or rate that is not a number is "Quantity must be a number." /
// "Rate must be a number.". Items of no live row of the project are left out.
Result<std::vector<ShiftedApplication>> load_item_shifts(Connection& conn, const Session& s, int32_t project_id,
                                                         const std::vector<ProposedItem>& items,
                                                         ValuationCache* cache = nullptr);

// The live items other than summaries that the latest certified or paid
// application (not one entered as figures only) certifies a quantity of, in
// BoQ order, and whether any application not entered as figures only has
// gone past draft.
Result<IssuedItems> load_issued_items(Connection& conn, const Session& s, int32_t project_id,
                                      ValuationCache* cache = nullptr);

}  // namespace corvane
