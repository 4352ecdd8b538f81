// How the schedule writer reads numbers, dates and whole numbers, spreads a
// cost over months, and steps through month keys.
#include <gtest/gtest.h>

#include "domain/schedule/month_keys.h"
#include "domain/schedule/xer_rules.h"

namespace corvane {
namespace {

// Checks the parsing of dates, decimals and whole numbers, the spreading of a cost over months,
// and the month-key functions, all on plain values without a database. Two helpers turn results
// into text so that each case is a single string comparison; an unreadable date becomes "none".
std::string date_or_none(std::string_view text) {
  auto d = parse_xer_date(text);
  return d ? d->to_string() : "none";
}

TEST(XerRules, DatesNumbersAndWholeNumbers) {
  // The text is trimmed and the time after the date ignored. The last case is ten bytes long, as a
  // date is, because its é takes two.
  const std::pair<const char*, const char*> dates[] = {
      {"2024-03-15 08:00", "2024-03-15"}, {"  2024-03-15", "2024-03-15"}, {"2024-03-1", "none"},
      {"15/03/2024 10:00", "none"},       {"2024-02-30 00:00", "none"},   {"", "none"},
      {"2024-03-\xC3\xA9", "none"},
  };
  for (const auto& [text, expected] : dates) EXPECT_EQ(date_or_none(text), expected) << text;

  EXPECT_EQ(xer_decimal(" 1.5 ")->to_string(), "1.5");
  EXPECT_EQ(xer_decimal("1e2")->normalize().to_string(), "100");
  EXPECT_FALSE(xer_decimal("1,000"));
  EXPECT_FALSE(xer_decimal(""));

  // A whole number that cannot be read gives 0, not an empty result, and spaces are not trimmed.
  // One past either end of the 64-bit range would not fit, so 9223372036854775808 gives 0 too.
  const std::pair<const char*, int64_t> wholes[] = {
      {"10", 10},
      {"+7", 7},
      {"-3", -3},
      {"10.5", 0},
      {" 10", 0},
      {"", 0},
      {"-", 0},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", 0},
  };
  for (const auto& [text, expected] : wholes) EXPECT_EQ(xer_whole_number(text), expected) << text;
}

// Shares are rounded for printing only, so the printed ones need not add up to the cost.
std::string spread(const char* cost, const char* start, const char* finish) {
  std::string out;
  for (const auto& [month, share] :
       spread_cost_by_month(*xer_decimal(cost), *Date::parse_iso(start), *Date::parse_iso(finish))) {
    out += (out.empty() ? "" : " ") + month + "=" + share.round_half_away(2).to_string();
  }
  return out;
}

TEST(XerRules, SpreadsByCalendarDaysWithTheRemainderLast) {
  // Both end days count: 15 days in each month, so 3100 splits evenly. Below, 120 over three days
  // is 40 a day, and 100 over 90 days gives January 31/90, or 34.44. A finish before the start
  // puts everything in the start month.
  EXPECT_EQ(spread("3100", "2024-01-17", "2024-02-15"), "2024-01=1550 2024-02=1550");
  EXPECT_EQ(spread("120", "2024-02-28", "2024-03-01"), "2024-02=80 2024-03=40");
  EXPECT_EQ(spread("100.00", "2023-01-01", "2023-03-31"), "2023-01=34.44 2023-02=31.11 2023-03=34.44");
  EXPECT_EQ(spread("50", "2024-05-10", "2024-04-01"), "2024-05=50");
  // Far dates are no limit: one pair per month touched.
  EXPECT_EQ(spread_cost_by_month(Decimal(1200), Date{2024, 1, 1}, Date{4637, 12, 31}).size(), (4637 - 2023) * 12u);
  // 1000 does not divide evenly over 366 days; the sum is exact because the last month takes what
  // is left.
  Decimal sum;
  for (const auto& [m, share] : spread_cost_by_month(Decimal(1000), Date{2024, 1, 1}, Date{2024, 12, 31})) sum += share;
  EXPECT_EQ(sum, Decimal(1000));
}

TEST(MonthKeys, StepValidateAndRange) {
  EXPECT_EQ(next_month_key("2024-12"), "2025-01");
  // A one-digit month is accepted and the next key is padded.
  EXPECT_EQ(next_month_key("2024-3"), "2024-04");
  for (const char* bad : {"2024-13", "2024-00", "abc", "", "2024/03", "2024-03-15"}) {
    EXPECT_EQ(next_month_key(bad), "") << bad;
  }
  EXPECT_EQ(last_day_of_month_key("2024-02")->to_string(), "2024-02-29");
  EXPECT_EQ(last_day_of_month_key("2023-02")->to_string(), "2023-02-28");
  EXPECT_EQ(last_day_of_month_key("2024-04")->to_string(), "2024-04-30");
  EXPECT_FALSE(last_day_of_month_key("2024-13"));

  EXPECT_EQ(month_range("2024-11", "2025-02"), (std::vector<std::string>{"2024-11", "2024-12", "2025-01", "2025-02"}));
  EXPECT_EQ(month_range("2024-05", "2024-05"), (std::vector<std::string>{"2024-05"}));
  EXPECT_TRUE(month_range("2025-01", "2024-12").empty());
  // The end need not be a real month: the range stops after 2024-12 because "2025-01" sorts after
  // "2024-13".
  EXPECT_EQ(month_range("2024-10", "2024-13"), (std::vector<std::string>{"2024-10", "2024-11", "2024-12"}));
  auto long_range = month_range("2000-01", "2100-12");
  // A range is cut at 600 months, 50 years, without an error.
  EXPECT_EQ(long_range.size(), 600u);
  EXPECT_EQ(long_range.back(), "2049-12");
  // The start is kept as written, followed by 2024-04 to 2025-01: 1 + 10 = 11 keys. Against
  // "2024-05" the same start gives nothing, since "3" sorts after "0".
  auto loose = month_range("2024-3", "2025-01");
  EXPECT_EQ(loose.size(), 11u);
  EXPECT_EQ(loose.front(), "2024-3");
  EXPECT_TRUE(month_range("2024-3", "2024-05").empty());
}

}  // namespace
}  // namespace corvane
