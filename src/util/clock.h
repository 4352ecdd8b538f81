// The clock: real time normally, a fixed or shifted time in tests.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "util/date.h"

namespace corvane {

using SystemTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;

SystemTime clock_now();
// Tests pin the clock; nullopt returns it to real time.
void set_test_clock(std::optional<SystemTime> t);
void advance_test_clock(std::chrono::nanoseconds d);

// UTC RFC 3339 with "+00:00" and 0, 3, 6 or 9 fraction digits.
std::string format_timestamp(SystemTime t);
std::string now_timestamp();
// The local calendar date of the clock's current time.
Date local_today();
// The local calendar date of a moment.
Date local_date_of(SystemTime t);
// Local date and time for file names (%Y-%m-%d_%H%M%S).
std::string local_stamp_for_file_name();

SystemTime make_utc_time(int year, int month, int day, int hour, int minute, int second, int64_t nanos = 0);

}  // namespace corvane
