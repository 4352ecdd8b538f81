// The dates on which a QS task falls inside a window of days, by its repeat
// rule, and the move of a date off a day off to the working day before it.
// Pure: the caller hands in every date, the rule and the working-day mask.
#pragma once

#include <string_view>
#include <vector>

#include "util/date.h"

namespace corvane {

// At most this many dates per window, the earliest ones.
inline constexpr size_t kMaxOccurrences = 1000;

// Mask: Monday first, "1" a working day, anything else a day off; a weekday
// past the end of a short mask works. When none of the seven days before and
// including `d` works, the date a week earlier.
Date previous_working_day(std::string_view mask, const Date& d);

// "weekly", "monthly" and "quarterly" (exactly so) repeat from `start`; any
// other text is the start date alone. Months are added to the start date and
// clamped to the month's end. The window [first, last] is tested on the
// scheduled date; a task that may not fall on a day off is then listed on the
// working day before, which may lie before `first`. A series stops at the end
// of the calendar (9999-12-31).
std::vector<Date> task_occurrences(const Date& start, std::string_view repeat, bool non_working, std::string_view mask,
                                   const Date& first, const Date& last);

}  // namespace corvane
