// The QS calendar of one month of one project: task occurrences, the due
// dates of applications, certificates and payments, draft notices' time-bars,
// and the reminders due from today whatever the month.
#pragma once

#include <cstdint>
#include <string>

#include "auth/session.h"
#include "domain/tasks/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Read access to "qs_calendar" with membership, then `month` (YYYY-MM).
Result<CalendarView> load_qs_calendar(Connection& conn, const Session& session, int32_t project_id,
                                      const std::string& month);

}  // namespace corvane
