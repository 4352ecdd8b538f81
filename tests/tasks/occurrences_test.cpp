// Task occurrences and the move to a working day: each repeat rule over its
// window, months clamped to the month's end, the 1,000 cap, and the masks.
#include "domain/tasks/occurrences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

// Checks the two date functions behind the calendar with no database or fixture: task_occurrences,
// which lists a task's dates within a window, and previous_working_day, which moves a date back
// off days off. Dates are given and compared as ISO text, with D turning literals into dates and
// listed joining results. D dereferences the parsed value unchecked, so it must be given valid
// dates.
Date D(const char* text) { return *Date::parse_iso(text); }

std::string listed(const std::vector<Date>& dates) {
  std::string out;
  for (const Date& d : dates) out += (out.empty() ? "" : " ") + d.to_string();
  return out;
}

// start is the task's own date; first and last bound the window, and both ends count. With
// non_working true a date stays where it falls and the mask is not used. An empty expected string
// means no dates.
struct SeriesCase {
  const char* name;
  const char* start;
  const char* repeat;
  bool non_working;
  const char* mask;
  const char* first;
  const char* last;
  const char* expected;
};
// GoogleTest finds this by the argument's type, so it must stay in the same namespace as
// SeriesCase. Without it a failure would print the struct's raw bytes instead of the case's name.
void PrintTo(const SeriesCase& c, std::ostream* os) { *os << c.name; }

class TaskSeries : public ::testing::TestWithParam<SeriesCase> {};

TEST_P(TaskSeries, ListsTheDatesOfTheWindow) {
  const SeriesCase& c = GetParam();
  // The window is tested on the scheduled date and the move comes after, so a result may lie
  // before first: Friday 2025-08-01 is listed for August as 2025-07-31 and not at all for July.
  EXPECT_EQ(listed(task_occurrences(D(c.start), c.repeat, c.non_working, c.mask, D(c.first), D(c.last))), c.expected);
}

// Months are counted from the start date and not from the last result: 31 January gives 28
// February and then 31 March again, where stepping on from the 28th would lose the 31st for good.
// A rule that is not exactly one of the known lower-case words gives a single date. A mask with no
// working day moves each date back seven days, 2025-03-05 to 02-26. Series near the end of 9999
// simply stop there.
INSTANTIATE_TEST_SUITE_P(
    Rules, TaskSeries,
    ::testing::Values(
        SeriesCase{"MonthlyFrom31JanuaryClamps", "2025-01-31", "monthly", true, "1111001", "2025-01-01", "2025-12-31",
                   "2025-01-31 2025-02-28 2025-03-31 2025-04-30 2025-05-31 2025-06-30 2025-07-31 2025-08-31 "
                   "2025-09-30 2025-10-31 2025-11-30 2025-12-31"},
        SeriesCase{"MonthlyInALeapYear", "2024-01-31", "monthly", true, "1111001", "2024-02-01", "2024-03-31",
                   "2024-02-29 2024-03-31"},
        SeriesCase{"QuarterlyFrom30November", "2024-11-30", "quarterly", true, "1111001", "2024-11-01", "2025-12-31",
                   "2024-11-30 2025-02-28 2025-05-30 2025-08-30 2025-11-30"},
        SeriesCase{"QuarterlyFromBeforeTheWindow", "2025-01-15", "quarterly", true, "1111001", "2025-03-01",
                   "2025-12-31", "2025-04-15 2025-07-15 2025-10-15"},
        SeriesCase{"MonthlyFromDecadesBack", "1995-05-31", "monthly", true, "1111001", "2025-06-01", "2025-07-31",
                   "2025-06-30 2025-07-31"},
        SeriesCase{"WeeklyFromYearsBefore", "2022-03-02", "weekly", true, "1111001", "2025-03-01", "2025-03-31",
                   "2025-03-05 2025-03-12 2025-03-19 2025-03-26"},
        SeriesCase{"NoneInsideTheWindow", "2025-03-10", "none", true, "1111001", "2025-03-01", "2025-03-31",
                   "2025-03-10"},
        SeriesCase{"NoneOutsideTheWindow", "2025-04-10", "none", true, "1111001", "2025-03-01", "2025-03-31", ""},
        SeriesCase{"CapitalisedRuleIsOneOff", "2025-03-03", "Weekly", true, "1111001", "2025-03-01", "2025-03-31",
                   "2025-03-03"},
        SeriesCase{"UnknownRuleIsOneOff", "2025-03-03", "daily", true, "1111001", "2025-03-01", "2025-03-31",
                   "2025-03-03"},
        SeriesCase{"WindowEndingBeforeItStarts", "2025-03-03", "weekly", true, "1111001", "2025-03-31", "2025-03-01",
                   ""},
        SeriesCase{"WindowEndingBeforeTheStart", "2025-03-03", "monthly", true, "1111001", "2025-01-01", "2025-03-02",
                   ""},
        // Fridays and Saturdays are days off: moved to the Thursday before.
        SeriesCase{"FridayMovesToThursday", "2025-03-07", "weekly", false, "1111001", "2025-03-01", "2025-03-20",
                   "2025-03-06 2025-03-13"},
        SeriesCase{"SaturdayMovesAcrossTheYear", "2022-01-01", "none", false, "1111001", "2021-12-01", "2022-01-31",
                   "2021-12-30"},
        SeriesCase{"WindowTestBeforeTheMove", "2025-08-01", "none", false, "1111001", "2025-08-01", "2025-08-31",
                   "2025-07-31"},
        SeriesCase{"MovedIntoTheMonthIsNotListedThere", "2025-08-01", "none", false, "1111001", "2025-07-01",
                   "2025-07-31", ""},
        SeriesCase{"SevenZerosMoveAWeek", "2025-03-05", "weekly", false, "0000000", "2025-03-01", "2025-03-12",
                   "2025-02-26 2025-03-05"},
        SeriesCase{"StayingOnDaysOffWhateverTheMask", "2025-03-07", "none", true, "0000000", "2025-03-01", "2025-03-31",
                   "2025-03-07"},
        SeriesCase{"SeriesStopsAtTheEndOfTheCalendar", "9999-10-31", "monthly", true, "1111001", "9999-01-01",
                   "9999-12-31", "9999-10-31 9999-11-30 9999-12-31"},
        SeriesCase{"WeeklyStopsAtTheEndOfTheCalendar", "9999-12-17", "weekly", true, "1111001", "9999-12-01",
                   "9999-12-31", "9999-12-17 9999-12-24 9999-12-31"}));

TEST(TaskSeriesCap, KeepsTheEarliestThousandOfALongWindow) {
  // Both starts are Wednesdays a whole number of weeks apart, so they give the same dates within
  // the window. The 261 weeks before it, from 1995, must not use up the cap.
  for (const char* start : {"1995-01-04", "2000-01-05"}) {
    const auto dates = task_occurrences(D(start), "weekly", true, "1111001", D("2000-01-01"), D("2029-12-31"));
    ASSERT_EQ(dates.size(), kMaxOccurrences) << start;
    EXPECT_EQ(dates.front().to_string(), "2000-01-05") << start;
    // The window holds 1,565 Wednesdays. The thousandth is 999 weeks after the first, 2019-02-27,
    // and the later ones are dropped.
    EXPECT_EQ(dates.back(), D("2000-01-05").add_days(7 * 999)) << start;
  }
}

// The mask has one character per weekday from Monday, and "1" is a working day.
struct WorkingDayCase {
  const char* mask;
  const char* date;
  const char* expected;
};

TEST(PreviousWorkingDay, MovesBackToTheNearestWorkingDay) {
  // The search steps back a day at a time, for seven days at most: Sunday 03-09 under 1111100
  // passes Saturday and stops on Friday 03-07. A weekday beyond the end of a short mask counts as
  // working, while a character other than "1" inside it is a day off.
  const WorkingDayCase cases[] = {
      {"1111001", "2025-03-07", "2025-03-06"},  // Friday
      {"1111001", "2025-03-08", "2025-03-06"},  // Saturday
      {"1111001", "2025-03-09", "2025-03-09"},  // Sunday works
      {"1111001", "2025-03-06", "2025-03-06"},  // Thursday works
      {"1111100", "2025-03-09", "2025-03-07"},  // Sunday off: back to Friday
      {"0000000", "2025-03-07", "2025-02-28"},  // nothing works: a week back
      {"11111", "2025-03-08", "2025-03-08"},    // a short mask: Saturday works
      {"1111a01", "2025-03-07", "2025-03-06"},  // not "1": a day off
  };
  for (const auto& c : cases) {
    EXPECT_EQ(previous_working_day(c.mask, D(c.date)).to_string(), c.expected) << c.mask << " " << c.date;
  }
}

}  // namespace
}  // namespace corvane
