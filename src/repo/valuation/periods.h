// The two views of a project's payment applications: the list with every
// application's summary (PeriodsView) and one application item by item
// (PeriodDetail), whose loaders are in reads.h. Both are computed afresh on
// each call and only read.
#pragma once

#include <cstdint>
#include <vector>

#include "auth/session.h"
#include "domain/valuation/records.h"
#include "domain/valuation/valuation.h"
#include "repo/valuation/reads.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// One summary per application of the inputs, in their order. Checks no
// access; the callers have.
Result<std::vector<PeriodSummary>> summarize_period(const ValuationInputs& inputs, Connection& conn);

// The loaders as they were before the one load, kept beside it while the
// two are compared.
Result<PeriodsView> legacy_load_periods_view(Connection& conn, const Session& s, int32_t project_id);
Result<PeriodDetail> legacy_load_period_detail(Connection& conn, const Session& s, int32_t period_id);

// The project of an application, deleted or not. Writers call it after they
// have found the application live, to read back the project's version.
Result<int32_t> period_project_id(Connection& conn, int32_t period_id);

}  // namespace corvane
