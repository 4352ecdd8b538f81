// Calendar dates: validity, day numbers, month arithmetic and strict parsing.
#include "util/date.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

// Each length is checked as a boundary: that day is valid and the next is not. 1900 and 2100
// divide by 100 but not by 400, so February has 28 days; 1600 and 2000 divide by 400 and have 29.
TEST(DateCalendar, LeapYearsAndMonthLengths) {
  struct Case {
    int year, month, days;
  };
  for (const Case& c : {Case{2024, 2, 29}, Case{2023, 2, 28}, Case{1900, 2, 28}, Case{2000, 2, 29}, Case{1600, 2, 29},
                        Case{2100, 2, 28}, Case{2024, 4, 30}, Case{2024, 12, 31}, Case{1, 1, 31}}) {
    EXPECT_EQ(Date::days_in_month(c.year, c.month), c.days) << c.year << '-' << c.month;
    EXPECT_TRUE(Date::valid(c.year, c.month, c.days));
    EXPECT_FALSE(Date::valid(c.year, c.month, c.days + 1));
  }
  // Years run from 1 to 9999, and months and days start at 1.
  EXPECT_FALSE(Date::valid(0, 1, 1));
  EXPECT_FALSE(Date::valid(10000, 1, 1));
  EXPECT_FALSE(Date::valid(2024, 13, 1));
  EXPECT_FALSE(Date::valid(2024, 0, 1));
  EXPECT_FALSE(Date::valid(2024, 1, 0));
}

// Day 0 is 1970-01-01, a Thursday, and earlier days are negative. The weekday is (days + 3) modulo
// 7, so day -1 gives 2; further back the remainder must be kept from going negative.
TEST(DateDays, KnownDayNumbers) {
  struct Case {
    Date date;
    int64_t days;
    int weekday;  // 0 = Monday
  };
  for (const Case& c : {Case{{1970, 1, 1}, 0, 3}, Case{{1969, 12, 31}, -1, 2}, Case{{2000, 3, 1}, 11017, 2},
                        Case{{2000, 1, 1}, 10957, 5}, Case{{2024, 3, 4}, 19786, 0}, Case{{1, 1, 1}, -719162, 0},
                        Case{{9999, 12, 31}, 2932896, 4}}) {
    EXPECT_EQ(c.date.to_days(), c.days) << c.date.to_string();
    EXPECT_EQ(Date::from_days(c.days), c.date) << c.days;
    EXPECT_EQ(c.date.weekday(), c.weekday) << c.date.to_string();
  }
}

// Walks all 3,652,059 days from the first to the last. ASSERT stops at the first mismatch, which
// would otherwise repeat for the rest of the range.
TEST(DateDays, EveryDayOfTheCalendarRoundTrips) {
  // This date is advanced without from_days, so an error in the day arithmetic cannot hide in both
  // sides of the comparison. It leans only on days_in_month.
  Date expected{1, 1, 1};
  const int64_t first = expected.to_days();
  const int64_t last = Date{9999, 12, 31}.to_days();
  for (int64_t n = first; n <= last; ++n) {
    Date d = Date::from_days(n);
    ASSERT_EQ(d, expected) << n;
    ASSERT_EQ(d.to_days(), n);
    // Step the expected date by hand: next day, else first of next month.
    if (expected.day < Date::days_in_month(expected.year, expected.month)) {
      ++expected.day;
    } else if (expected.month < 12) {
      expected = {expected.year, expected.month + 1, 1};
    } else {
      expected = {expected.year + 1, 1, 1};
    }
  }
}

// The day is kept unless the target month is too short. Going back 30 months from 2024-08-31 lands
// in February 2022, so 31 becomes 28. Clamping loses the day: a month on from January 31 and a
// month back does not return to the 31st.
TEST(DateArithmetic, AddMonthsClampsToMonthEnd) {
  struct Case {
    Date from;
    int months;
    Date expected;
  };
  for (const Case& c : {Case{{2024, 1, 31}, 1, {2024, 2, 29}}, Case{{2023, 1, 31}, 1, {2023, 2, 28}},
                        Case{{2024, 3, 31}, -1, {2024, 2, 29}}, Case{{2024, 5, 31}, 1, {2024, 6, 30}},
                        Case{{2024, 12, 15}, 1, {2025, 1, 15}}, Case{{2024, 1, 15}, -1, {2023, 12, 15}},
                        Case{{2024, 2, 29}, 12, {2025, 2, 28}}, Case{{2024, 2, 29}, 48, {2028, 2, 29}},
                        Case{{2024, 8, 31}, -30, {2022, 2, 28}}, Case{{2024, 6, 10}, 0, {2024, 6, 10}}}) {
    EXPECT_EQ(c.from.add_months(c.months), c.expected) << c.from.to_string() << " + " << c.months;
  }
  EXPECT_EQ(Date({2024, 2, 28}).add_days(2), Date({2024, 3, 1}));
  EXPECT_EQ(Date({2024, 1, 1}).add_days(-1), Date({2023, 12, 31}));
  // The result is the second date minus the first, with its sign; 366 because 2024 is a leap year.
  EXPECT_EQ(days_between({2024, 1, 1}, {2025, 1, 1}), 366);
  EXPECT_EQ(days_between({2025, 1, 1}, {2024, 1, 1}), -366);
  EXPECT_EQ(Date({2023, 2, 14}).month_end(), Date({2023, 2, 28}));
  EXPECT_EQ(Date({2023, 2, 14}).month_start(), Date({2023, 2, 1}));
}

// Four-digit years and two-digit months and days make text order the same as date order.
TEST(DateText, WritesZeroPaddedIso) {
  EXPECT_EQ(Date({5, 3, 7}).to_string(), "0005-03-07");
  EXPECT_EQ(Date({2024, 11, 30}).to_string(), "2024-11-30");
  EXPECT_EQ(Date({5, 3, 7}).month_key(), "0005-03");
}

// Each parser takes just its own form, a full date or a month, which then reads as its first day.
// "+024-03-05" has the right length, so a number reader that accepts a sign would let it through.
// The task commands accept "2025-3-7" and outer blanks, so they need more than parse_iso.
TEST(DateText, ParseIsoAndMonthAreStrict) {
  struct Case {
    std::string text;
    std::string day;    // parse_iso result or "fail"
    std::string month;  // parse_month result or "fail"
  };
  for (const Case& c :
       {Case{"2024-03-05", "2024-03-05", "fail"}, Case{"2024-02-29", "2024-02-29", "fail"},
        Case{"2024-03", "fail", "2024-03-01"}, Case{"0001-01", "fail", "0001-01-01"}, Case{"2024-3-5", "fail", "fail"},
        Case{"2024-3", "fail", "fail"}, Case{"2024-02-30", "fail", "fail"}, Case{"2024-13", "fail", "fail"},
        Case{"0000-01-01", "fail", "fail"}, Case{"0000-01", "fail", "fail"}, Case{" 2024-03-05", "fail", "fail"},
        Case{"2024-03-05 ", "fail", "fail"}, Case{"2024/03/05", "fail", "fail"}, Case{"+024-03-05", "fail", "fail"},
        Case{"2024-0a-05", "fail", "fail"}, Case{"", "fail", "fail"}}) {
    auto d = Date::parse_iso(c.text);
    auto m = parse_month(c.text);
    EXPECT_EQ(d ? d->to_string() : "fail", c.day) << '"' << c.text << '"';
    EXPECT_EQ(m ? m->to_string() : "fail", c.month) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace corvane
