// Everything the valuation of one project needs, read in one call: its
// terms, its live BoQ items with the basis each is valued on, its live
// payment applications with their quantities to date, and its original
// contract sum. Reads only; the caller's connection, no transaction.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/valuation_cache.h"
#include "auth/session.h"
#include "domain/valuation/ledger.h"
#include "domain/valuation/valuation.h"
#include "repo/valuation/reads.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Read access to "projects" with membership, then the rest.
Result<ValuationInputs> load_valuation_inputs(Connection& conn, const Session& s, int32_t project_id);
// The same without an access check, for the writers that value what their
// caller's own check has let them change.
Result<ValuationInputs> read_valuation_inputs(Connection& conn, int32_t project_id);

// The project's inputs as the write in progress on `conn` leaves them, from
// those read before it (`before`, of the same project): the same answer as
// read_valuation_inputs, reading again only what `changes` says it wrote.
Result<ValuationInputs> read_valuation_inputs_changed(Connection& conn, const ValuationInputs& before,
                                                      const InputChanges& changes);

// The same, prepared for the views, from `cache` when it holds the project's
// state as this read sees it and the caller's reads see a committed state;
// kept there once loaded. No cache: loaded every time.
Result<std::shared_ptr<const PreparedValuation>> load_prepared_valuation(Connection& conn, const Session& s,
                                                                         int32_t project_id, ValuationCache* cache);

// What finds a project's state in the cache, read in the caller's read
// transaction; "Project not found." for a missing or deleted project.
Result<ValuationKey> read_valuation_key(Connection& conn, int32_t project_id);

// Whether the connection's reads see a committed state: no transaction that
// may have written is open on it.
bool reads_committed_state(Connection& conn);

// The project of a live application; "Payment application not found." otherwise.
// Checks no access: callers check it on the project returned.
Result<int32_t> find_period_project(Connection& conn, int32_t period_id);

// Hundredths summed over the live contract baseline's original items; nothing
// when the project has no such items.
Result<std::optional<int64_t>> contract_baseline_sum(Connection& conn, int32_t project_id);

}  // namespace corvane
