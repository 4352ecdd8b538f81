// How a project's bill of quantities splits over the valuation bases: for
// each of the eleven bases the items valued on it and their BoQ amount.
// Reads only.
#pragma once

#include <cstdint>
#include <vector>

#include "auth/session.h"
#include "domain/valuation/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Read access to "valuation_basis" with membership, then the valuation
// inputs (which ask for read access to "projects" as well). Always eleven
// rows in the fixed order of the bases.
Result<std::vector<BasisRow>> load_basis_summary(Connection& conn, const Session& s, int32_t project_id);

}  // namespace corvane
