// Task occurrences. A series that began decades before the window starts at
// the first step that can reach it rather than walking every step since.
#include "domain/tasks/occurrences.h"

#include <cstdint>

namespace corvane {
namespace {

constexpr Date kLastDate{9999, 12, 31};

bool works(std::string_view mask, int weekday) {
  const auto at = static_cast<size_t>(weekday);
  return at >= mask.size() || mask[at] == '1';
}

int64_t month_index(const Date& d) { return int64_t(d.year) * 12 + (d.month - 1); }

// The start date plus `months`, or nothing once it would pass the last year.
std::optional<Date> months_after(const Date& start, int64_t months) {
  if (month_index(start) + months > month_index(kLastDate)) return std::nullopt;
  return start.add_months(static_cast<int>(months));
}

}  // namespace

Date previous_working_day(std::string_view mask, const Date& d) {
  for (int back = 0; back < 7; ++back) {
    const Date candidate = d.add_days(-back);
    if (works(mask, candidate.weekday())) return candidate;
  }
  return d.add_days(-7);
}

std::vector<Date> task_occurrences(const Date& start, std::string_view repeat, bool non_working, std::string_view mask,
                                   const Date& first, const Date& last) {
  std::vector<Date> out;
  auto take = [&](const Date& d) { out.push_back(non_working ? d : previous_working_day(mask, d)); };

  if (repeat == "weekly") {
    int64_t day = start.to_days();
    const int64_t from = first.to_days(), to = last.to_days(), end = kLastDate.to_days();
    if (day < from) day += (from - day + 6) / 7 * 7;
    for (; day <= to && day <= end && out.size() < kMaxOccurrences; day += 7) take(Date::from_days(day));
    return out;
  }
  if (repeat == "monthly" || repeat == "quarterly") {
    const int64_t step = repeat == "monthly" ? 1 : 3;
    // Steps that land in months before the window's month cannot reach it.
    int64_t n = 0;
    const int64_t gap = month_index(first) - month_index(start) - 1;
    if (gap > 0) n = gap / step;
    for (; out.size() < kMaxOccurrences; ++n) {
      const auto candidate = months_after(start, n * step);
      if (!candidate || *candidate > last) break;
      if (*candidate >= first) take(*candidate);
    }
    return out;
  }
  if (first <= start && start <= last) take(start);
  return out;
}

}  // namespace corvane
