// The cut-off the next application gets, read from the application list:
// the cut-off rule and day, the exceptions, the contract start, the last
// live application's cut-off and today.
#include <vector>

#include "support/valuation_fixture.h"

namespace corvane::testing {
namespace {

// Each case rewrites the rule and contract start of one shared project, rebuilds its applications
// and compares the nextCutoff of the periods view with a fixed date. The cases share the project's
// rows, so the loop clears the applications and sets all the inputs again before it reads the
// view. Today is pinned once for the whole table, which keeps the cases without a usable start
// repeatable.
class NextCutoffTest : public ValuationFixture {
 protected:
  // Writes all four inputs on each call, so a day, exception or start from the previous case
  // cannot leak into the next. Both statements are updates and need the project's settings and
  // contract rows to exist already.
  void set_rule(const std::string& rule, std::optional<int32_t> day, const std::string& exceptions,
                std::optional<std::string> start) {
    insert(
        "UPDATE project_settings SET cutoff_rule = ?2, cutoff_day = ?3, cutoff_exceptions = ?4 "
        "WHERE project_id = ?1",
        project, rule, day, exceptions);
    insert("UPDATE contracts SET start = ?2 WHERE project_id = ?1", project, start);
  }
};

TEST_F(NextCutoffTest, RulesExceptionsAndBounds) {
  struct Case {
    const char* name;
    std::string rule;
    std::optional<int32_t> day;
    // A JSON array of pairs, the regular cut-off first and the date that replaces it second.
    std::string exceptions;
    std::optional<std::string> start;
    std::vector<std::string> cutoffs;  // live applications in order of number
    std::string expected;
  };
  const std::optional<std::string> none;
  // The bound applies to the date after the exceptions are applied. With a last cut-off of
  // 2025-03-25, March's end moves to 2025-03-20, which is not later, so April's end is expected. A
  // first cut-off may equal the contract start, but one that follows an application must be later
  // than that application's.
  const std::vector<Case> cases = {
      {"month-end from the contract start", "month-end", {}, "[]", "2025-01-15", {}, "2025-01-31"},
      {"the first cut-off may fall on the start", "month-end", {}, "[]", "2025-01-31", {}, "2025-01-31"},
      {"month-end after January", "month-end", {}, "[]", "2025-01-01", {"2025-01-31"}, "2025-02-28"},
      {"month-end in a leap year", "month-end", {}, "[]", "2024-01-01", {"2024-01-31"}, "2024-02-29"},
      {"day 25 after a 25th", "day-n", 25, "[]", "2025-01-01", {"2025-01-25"}, "2025-02-25"},
      {"day 31 in January", "day-n", 31, "[]", "2025-01-01", {}, "2025-01-31"},
      {"day 31 in February", "day-n", 31, "[]", "2025-01-01", {"2025-01-31"}, "2025-02-28"},
      {"day 31 in March", "day-n", 31, "[]", "2025-01-01", {"2025-01-31", "2025-02-28"}, "2025-03-31"},
      {"day 31 in April", "day-n", 31, "[]", "2025-01-01", {"2025-03-31"}, "2025-04-30"},
      {"day-n without a day uses the 25th", "day-n", {}, "[]", "2025-01-10", {}, "2025-01-25"},
      {"an exception moves March's cut-off",
       "month-end",
       {},
       R"([["2025-03-31","2025-04-02"]])",
       "2025-01-01",
       {"2025-02-28"},
       "2025-04-02"},
      {"after a moved cut-off the rule resumes",
       "month-end",
       {},
       R"([["2025-03-31","2025-04-02"]])",
       "2025-01-01",
       {"2025-02-28", "2025-04-02"},
       "2025-04-30"},
      {"a cut-off moved before the bound is passed over",
       "month-end",
       {},
       R"([["2025-03-31","2025-03-20"]])",
       "2025-01-01",
       {"2025-03-25"},
       "2025-04-30"},
      {"a pair with a side that is not a date is ignored",
       "month-end",
       {},
       R"([["2025-01-31","soon"],["2025-01-31","2025-02-03"]])",
       "2025-01-10",
       {},
       "2025-02-03"},
      {"no start and no application: this month's end", "month-end", {}, "[]", none, {}, "2026-05-31"},
      {"no start: this month's day when still ahead", "day-n", 10, "[]", none, {}, "2026-05-10"},
      {"no start: next month's day when passed", "day-n", 5, "[]", none, {}, "2026-06-05"},
      {"an unreadable start counts from today", "month-end", {}, "[]", "15/01/2025", {}, "2026-05-31"},
      {"an unreadable last cut-off falls back to the start",
       "month-end",
       {},
       "[]",
       "2025-01-15",
       {"31/01/2025"},
       "2025-01-31"},
  };
  // Counts only where no start or last cut-off can be read. Day 10 still gives 2026-05-10, today
  // itself, while day 5 has passed and gives 2026-06-05.
  set_today(2026, 5, 10);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    insert("DELETE FROM periods WHERE project_id = ?1", project);
    set_rule(c.rule, c.day, c.exceptions, c.start);
    int32_t no = 0;
    // Numbers restart at 1 for each case, so the last date in the list belongs to the highest
    // number, the one the rule continues from.
    for (const auto& cutoff : c.cutoffs) add_period({.no = ++no, .cutoff = cutoff, .status = "certified"});
    EXPECT_EQ(periods_view()["nextCutoff"], c.expected);
  }
}

}  // namespace
}  // namespace corvane::testing
