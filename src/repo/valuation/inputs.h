// Everything the valuation of one project needs, read in one call: its
// terms, its live BoQ items with the basis each is valued on, its live
// payment applications with their quantities to date, and its original
// contract sum. Reads only; the caller's connection, no transaction.
#pragma once

#include <cstdint>
#include <optional>

#include "auth/session.h"
#include "domain/valuation/valuation.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Read access to "projects" with membership (through the terms), then the rest.
Result<ValuationInputs> load_valuation_inputs(Connection& conn, const Session& s, int32_t project_id);

// The project of a live application; "Payment application not found." otherwise.
// Checks no access: callers check it on the project returned.
Result<int32_t> find_period_project(Connection& conn, int32_t period_id);

// Hundredths summed over the live contract baseline's original items; nothing
// when the project has no such items.
Result<std::optional<int64_t>> contract_baseline_sum(Connection& conn, int32_t project_id);

}  // namespace corvane
