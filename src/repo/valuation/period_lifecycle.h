// The hand-made moves of a payment application through its life cycle:
// submit (draft to submitted), reopen (one step back) and certify (submitted
// to certified). The moves between certified and paid follow the payments
// and live with them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "auth/session.h"
#include "domain/valuation/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Live applications of the project numbered above `no` that are certified or paid.
Result<int64_t> count_later_certified_periods(Connection& conn, int32_t project_id, int32_t no);
// Live applications of the project numbered below `no` that are still drafts.
Result<int64_t> count_earlier_draft_periods(Connection& conn, int32_t project_id, int32_t no);

// Applies `action` ("submit", "reopen" or "certify") to a live application in
// its own transaction. A missing or blank `on` means today. Returns the
// project's version the change set.
Result<int32_t> change_period_status(Connection& conn, const Session& s, int32_t period_id, int32_t version,
                                     const CodeText<PeriodAction>& action, const std::optional<std::string>& on);

}  // namespace corvane
