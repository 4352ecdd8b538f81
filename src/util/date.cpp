// Calendar dates. Day numbers come from the civil-from-days method on 400-year
// eras, which is exact over the whole proleptic Gregorian calendar.
#include "util/date.h"

#include <cstdio>

#include "util/clock.h"
#include "util/text.h"

namespace corvane {

namespace {

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// C++ division truncates toward zero, so one is taken off when the signs differ and a remainder is
// left: -1 over 400 gives -1, not 0.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Reads exactly `count` ASCII digits starting at `pos`.
std::optional<int> fixed_digits(std::string_view text, size_t pos, size_t count) {
  // No bound is tested here; the callers check the length of the text first.
  int v = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

bool Date::valid(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
  return day >= 1 && day <= days_in_month(year, month);
}

int Date::days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (month == 2 && is_leap(year)) return 29;
  return kDays[month - 1];
}

std::optional<Date> Date::parse_iso(std::string_view text) {
  // The length is tested first, which keeps the indexing here and in fixed_digits inside the text.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto y = fixed_digits(text, 0, 4);
  auto m = fixed_digits(text, 5, 2);
  auto d = fixed_digits(text, 8, 2);
  if (!y || !m || !d || !valid(*y, *m, *d)) return std::nullopt;
  return Date{*y, *m, *d};
}

int64_t Date::to_days() const {
  // Years are counted from March, so the leap day falls at the end. For 1970-01-01, y is 1969, era
  // 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 gives 0.
  int64_t y = year - (month <= 2 ? 1 : 0);
  int64_t era = floor_div(y, 400);
  int64_t yoe = y - era * 400;                          // [0, 399]
  int64_t mp = (month + 9) % 12;                        // March = 0
  int64_t doy = (153 * mp + 2) / 5 + day - 1;           // [0, 365]
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;  // [0, 146096]
  return era * 146097 + doe - 719468;
}

Date Date::from_days(int64_t days) {
  int64_t z = days + 719468;
  int64_t era = floor_div(z, 146097);
  int64_t doe = z - era * 146097;
  // The corrections take out the leap days before dividing by 365. Without them the last day of an
  // era, 146096, would give year 400 instead of 399.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return Date{static_cast<int>(y), m, d};
}

Date Date::add_months(int n) const {
  // Months are numbered in one run, so a negative `n` crosses years too. 2024-01-31 plus one month
  // is index 24289, February 2024, clamped to the 29th. Going back a month then gives 2024-01-29,
  // not the 31st.
  int64_t index = int64_t(year) * 12 + (month - 1) + n;
  int y = static_cast<int>(floor_div(index, 12));
  int m = static_cast<int>(index - int64_t(y) * 12) + 1;
  int last = days_in_month(y, m);
  return Date{y, m, day > last ? last : day};
}

int Date::weekday() const {
  // 1970-01-01 was a Thursday.
  int64_t w = (to_days() + 3) % 7;
  // The remainder is negative for earlier dates: 1969-12-28 is day -4, which gives -1 and so 6, a
  // Sunday.
  return static_cast<int>(w < 0 ? w + 7 : w);
}

std::string Date::to_string() const {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
  return buf;
}

std::string Date::month_key() const {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%04d-%02d", year, month);
  return buf;
}

// Negative when `to` is the earlier date.
int64_t days_between(const Date& from, const Date& to) { return to.to_days() - from.to_days(); }

std::optional<Date> parse_month(std::string_view text) {
  if (text.size() != 7 || text[4] != '-') return std::nullopt;
  auto y = fixed_digits(text, 0, 4);
  auto m = fixed_digits(text, 5, 2);
  if (!y || !m || !Date::valid(*y, *m, 1)) return std::nullopt;
  return Date{*y, *m, 1};
}

Result<Date> parse_cutoff(const std::optional<std::string>& text) {
  const std::string_view trimmed = text ? trim_ws(*text) : std::string_view();
  // Today comes from the program's clock, so a pinned test time decides this default as well.
  if (trimmed.empty()) return local_today();
  if (auto d = Date::parse_iso(trimmed)) return *d;
  return CommandError::invalid("The cut-off must be a date (YYYY-MM-DD).");
}

}  // namespace corvane
