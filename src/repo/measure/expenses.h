// Actual cost: expenses booked to a cost category and optionally to one BoQ
// item, and the categories a project sees (the global ones and its own).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "auth/session.h"
#include "domain/measure/records.h"
#include "repo/measure/reads.h"
#include "util/date.h"
#include "util/decimal.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Soft-deletes a live expense.
Status delete_expense(Connection& conn, const Session& s, int32_t expense_id, int32_t version);

}  // namespace corvane
