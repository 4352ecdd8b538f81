/*
 * Reads dates and month keys from text and steps through the calendar month by month. Everything
 * goes through one date parser: a key becomes a date by gaining a first day, and the following
 * month is found from the last day of the current one. An unreadable key or the end of the
 * calendar shows up as an empty key, which callers have to check for.
 */
#include "domain/schedule/month_keys.h"

namespace corvane {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

void skip_blanks(std::string_view s, size_t& i) {
  while (i < s.size() && is_blank(s[i])) ++i;
}

// Reads up to `max_digits` digits (0 for no limit); false when there is none.
bool read_number(std::string_view s, size_t& i, size_t max_digits, long long& out) {
  size_t start = i;
  long long v = 0;
  while (i < s.size() && is_digit(s[i]) && (max_digits == 0 || i - start < max_digits)) {
    // Tested before the multiplication, so even an endless run of digits in a signed year cannot
    // overflow the value.
    if (v > 1'000'000'000LL) return false;  // far beyond any supported year
    v = v * 10 + (s[i] - '0');
    ++i;
  }
  out = v;
  return i > start;
}

}  // namespace

std::optional<Date> parse_ymd_loose(std::string_view s) {
  size_t i = 0;
  skip_blanks(s, i);
  bool negative = false;
  // Four digits at most are taken, so in 20245-01-01 the reader stops before the 5 and fails for
  // want of a hyphen.
  size_t year_digits = 4;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    year_digits = 0;  // a signed year may be longer
    ++i;
  }
  long long year = 0;
  long long month = 0;
  long long day = 0;
  if (!read_number(s, i, year_digits, year)) return std::nullopt;
  if (i >= s.size() || s[i] != '-') return std::nullopt;
  ++i;
  skip_blanks(s, i);
  if (!read_number(s, i, 2, month)) return std::nullopt;
  if (i >= s.size() || s[i] != '-') return std::nullopt;
  ++i;
  skip_blanks(s, i);
  if (!read_number(s, i, 2, day)) return std::nullopt;
  if (i != s.size()) return std::nullopt;
  if (negative) return std::nullopt;  // before the supported range
  if (year < 1 || year > 9999) return std::nullopt;
  const int y = static_cast<int>(year);
  const int m = static_cast<int>(month);
  const int d = static_cast<int>(day);
  if (!Date::valid(y, m, d)) return std::nullopt;
  return Date{y, m, d};
}

std::optional<Date> month_key_first_day(std::string_view key) {
  std::string text(key);
  // A key that already has a day fails: 2024-03-05 becomes 2024-03-05-01, and the parser allows
  // nothing after the day.
  text += "-01";
  return parse_ymd_loose(text);
}

std::optional<Date> last_day_of_month_key(std::string_view key) {
  auto first = month_key_first_day(key);
  if (!first) return std::nullopt;
  return first->month_end();
}

std::string next_month_key(std::string_view key) {
  auto last = last_day_of_month_key(key);
  // December 9999 has no successor, as years end at 9999 here.
  if (!last || (last->year >= 9999 && last->month == 12)) return {};
  // One day past the month's end is the first of the next month, whatever the month's length or
  // the year.
  return last->add_days(1).month_key();
}

std::string canonical_month_key(std::string_view key) {
  auto first = month_key_first_day(key);
  return first ? first->month_key() : std::string();
}

std::vector<std::string> month_range(std::string_view first, std::string_view last) {
  std::vector<std::string> out;
  std::string current(first);
  // A first key that sorts after the last gives an empty list. The first entry is kept as passed
  // in, while later ones are canonical.
  while (current <= last && out.size() < kMaxMonthRange) {
    // Computed before the push, because moving from current leaves its text unspecified.
    std::string next = next_month_key(current);
    out.push_back(std::move(current));
    current = std::move(next);
    if (current.empty()) break;  // stepping left the calendar
  }
  return out;
}

}  // namespace corvane
