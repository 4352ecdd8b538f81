// The applications past draft that a proposed change of BoQ items' rates or
// quantities would move, for the question a writer asks before it writes.
#pragma once

#include <cstdint>
#include <vector>

#include "auth/session.h"
#include "domain/valuation/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

class ValuationCache;  // app/valuation_cache.h

// Read access to "payment_applications" with membership; a quantity or rate
// that is not a number is "Quantity must be a number." / "Rate must be a
// number.". Items of no live row of the project are left out.
Result<std::vector<ShiftedApplication>> load_item_shifts(Connection& conn, const Session& s, int32_t project_id,
                                                         const std::vector<ProposedItem>& items,
                                                         ValuationCache* cache = nullptr);

}  // namespace corvane
