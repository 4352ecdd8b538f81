// What other areas may call of cost control: the cost/value reconciliation,
// the cost report, the issues list and the stored commercial audit runs. The
// rest of repo/control/ is the area's own; scripts/check-layers.sh refuses
// another area's include of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "auth/session.h"
#include "domain/boq/records.h"
#include "domain/control/audit.h"
#include "domain/control/records.h"
#include "repo/valuation/reads.h"
#include "util/date.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Read access to the CVR, the cut-off, read access to the BoQ and the payment
// applications, then the reconciliation bill by bill to the cut-off.
// `cache` as the valuation's loaders take it (repo/valuation/reads.h).
Result<CvrView> compute_cvr(Connection& conn, const Session& s, int32_t project_id,
                            const std::optional<std::string>& cutoff, ValuationCache* cache = nullptr);
// The same from a BoQ view and a load of the applications the caller has
// already made (null: read here); `answers` must hold the details of
// cvr_period_ids for the cut-off. The access checks are all kept.
Result<CvrView> compute_cvr(Connection& conn, const Session& s, int32_t project_id,
                            const std::optional<std::string>& cutoff, const BoqView* boq,
                            const ValuationAnswers* answers, ValuationCache* cache = nullptr);
// The ids of the certificate and the application periods to the cut-off, for
// a caller that loads them with its own.
std::vector<int32_t> cvr_period_ids(const PeriodsView& periods, const Date& cutoff);

// Read access to the cost report, the cut-off, the commitments, then the
// report by "bill" or "category" (any other group text is refused).
Result<CostReportView> compute_cost_report(Connection& conn, const Session& s, int32_t project_id,
                                           const std::optional<std::string>& cutoff, const std::string& group);

// Read access to the issues window, then the project's issues: open, then
// assigned, then the rest; bad before warn before info; newest first.
Result<std::vector<IssueRow>> read_issues(Connection& conn, const Session& s, int32_t project_id);

// One stored audit run: "Audit run not found." for any user when no run has
// the id, then read access to the commercial audit with membership of the
// run's project. Findings high first, then medium, low and the rest; the
// larger amount at risk first within a severity, equal ones as stored.
Result<AuditRun> load_audit_run(Connection& conn, const Session& s, int32_t run_id);

}  // namespace corvane
