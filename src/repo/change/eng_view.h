// The engineering-services bill of a project as one view at a cut-off: the
// fee and earning percentages, each stage's amount, progress and earned value
// with its deliverables' status, and the share warning. The window reads it,
// and so do the draft update of payment applications and the engineering
// report, each at its own cut-off.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "auth/session.h"
#include "domain/change/eng_records.h"
#include "repo/change/reads.h"
#include "util/decimal.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

struct EngSettings {
  Decimal fee;                     // 2 places
  Decimal earn_on_submission_pct;  // 4 places
  Decimal earn_on_approval_pct;    // 4 places
  std::optional<int32_t> bill_id;
};

// The project's settings, adding its row with the defaults when there is
// none. Checks no access: its callers do.
Result<EngSettings> load_eng_settings(Connection& conn, int32_t project_id);

}  // namespace corvane
