// Where a notice or claim stands against its time-bar: the last day on which
// notice of an event is still in time is the event date plus the period.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "domain/registers/records.h"
#include "util/date.h"

namespace corvane {

// (time-bar date, state). No event date gives (none, NoEvent); a negative
// period counts as 0. A period that would carry the date past the calendar
// (beyond 2,147,483,647 days or 9999-12-31) also gives (none, NoEvent), so
// the lists that show it still answer.
std::pair<std::optional<Date>, TimeBar> compute_time_bar(const std::optional<Date>& event_date,
                                                         const std::optional<Date>& notice_date, int64_t days,
                                                         const Date& today);

}  // namespace corvane
