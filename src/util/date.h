// Calendar dates (proleptic Gregorian, years 1..9999) and month arithmetic.
// Business dates travel and are stored as YYYY-MM-DD text.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace corvane {

struct Date {
  int year = 1970;
  int month = 1;
  int day = 1;

  auto operator<=>(const Date&) const = default;

  static bool valid(int year, int month, int day);
  static int days_in_month(int year, int month);
  // Strict YYYY-MM-DD (four-digit year, two-digit month and day).
  static std::optional<Date> parse_iso(std::string_view text);
  // Days since 1970-01-01 and back.
  int64_t to_days() const;
  static Date from_days(int64_t days);

  Date add_days(int64_t n) const { return from_days(to_days() + n); }
  // Same day in the month n months later, clamped to the month's end.
  Date add_months(int n) const;
  Date month_end() const { return {year, month, days_in_month(year, month)}; }
  Date month_start() const { return {year, month, 1}; }
  int weekday() const;            // 0 = Monday .. 6 = Sunday
  std::string to_string() const;  // YYYY-MM-DD
  std::string month_key() const;  // YYYY-MM
};

int64_t days_between(const Date& from, const Date& to);

// Strict YYYY-MM month text.
std::optional<Date> parse_month(std::string_view text);

// A cut-off argument: absent or blank (Unicode white space) is today's local
// date; otherwise the trimmed text must be a strict YYYY-MM-DD date, else
// "The cut-off must be a date (YYYY-MM-DD).".
Result<Date> parse_cutoff(const std::optional<std::string>& text);

}  // namespace corvane
