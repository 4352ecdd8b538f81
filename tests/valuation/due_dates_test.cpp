// Due dates of an application from the contract's day counts, and what is
// overdue on a given day for each status.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "domain/valuation/due_dates.h"
#include "util/numbers.h"

namespace corvane {
namespace {

using Text = std::optional<std::string>;

// Dereferences the parse result unchecked, so pass only literals that are real dates.
Date date(const char* text) { return *Date::parse_iso(text); }

// Gives a missing date as "-", the mark used in the expected columns below.
std::string text_of(const std::optional<Date>& d) { return d ? d->to_string() : "-"; }

TEST(DueDates, EachStepFallsDueItsDaysAfterThePreviousOne) {
  struct Case {
    const char* name;
    const char* cutoff;
    Text submitted, certified;
    const char *ipa, *ipc, *pay;  // "-": no due date
  };
  // With 7, 14 and 30 days the second row runs: cut-off 31 January + 7 = 7 February, submitted 3
  // February + 14 = 17 February, certified 20 February + 30 = 22 March. In the last row both
  // "soon" and 30 February fail to parse.
  const std::vector<Case> cases = {
      {"a draft has only its IPA date", "2025-01-31", {}, {}, "2025-02-07", "-", "-"},
      {"each date counts from its own step", "2025-01-31", "2025-02-03", "2025-02-20", "2025-02-07", "2025-02-17",
       "2025-03-22"},
      {"across a year end", "2025-12-31", "2025-12-31", {}, "2026-01-07", "2026-01-14", "-"},
      {"an unreadable cut-off counts from today", "31/01/2025", {}, {}, "2025-06-08", "-", "-"},
      {"an unreadable step date gives no due date", "2025-01-31", "soon", "2025-02-30", "2025-02-07", "-", "-"},
  };
  Terms terms;
  terms.ipa_days = 7;
  terms.ipc_days = 14;
  terms.pay_days = 30;
  // Fixed so that the row with the unreadable cut-off is repeatable: 1 June + 7 = 8 June.
  const Date today = date("2025-06-01");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PeriodRow row;
    row.cutoff = c.cutoff;
    row.submitted_at = c.submitted;
    row.certified_at = c.certified;
    const DueDates due = due_dates(row, terms, today);
    // The IPA date is not optional, since today stands in for a cut-off that cannot be read. The
    // other two may be empty.
    EXPECT_EQ(due.ipa_due.to_string(), c.ipa);
    EXPECT_EQ(text_of(due.ipc_due), c.ipc);
    EXPECT_EQ(text_of(due.pay_due), c.pay);
  }
}

// A status is held only to its own date: a submitted application ten days past its IPA date is not
// late until its IPC date has passed.
TEST(DueDates, OverdueFollowsTheStatusAndIsStrictlyAfterTheDueDate) {
  struct Case {
    const char* name;
    ApplicationStatus status;
    bool past_certificate;
    const char* today;
    const char* outstanding;
    std::vector<Overdue> overdue;
  };
  // IPA due 2025-02-07, IPC due 2025-02-17, payment due 2025-03-22.
  const std::vector<Case> cases = {
      {"draft on its IPA date", ApplicationStatus::Draft, false, "2025-02-07", "0", {}},
      {"draft the day after", ApplicationStatus::Draft, false, "2025-02-08", "0", {Overdue::Ipa}},
      {"submitted, IPA date long gone", ApplicationStatus::Submitted, false, "2025-02-17", "0", {}},
      {"submitted past its IPC date", ApplicationStatus::Submitted, false, "2025-02-18", "0", {Overdue::Ipc}},
      {"certified with money outstanding on the day", ApplicationStatus::Certified, false, "2025-03-22", "1", {}},
      {"certified with money outstanding after it",
       ApplicationStatus::Certified,
       false,
       "2025-03-23",
       "0.01",
       {Overdue::Payment}},
      {"certified, nothing outstanding", ApplicationStatus::Certified, false, "2025-12-31", "0", {}},
      {"certified, overpaid", ApplicationStatus::Certified, false, "2025-12-31", "-5", {}},
      {"paid is never overdue", ApplicationStatus::Paid, false, "2025-12-31", "100", {}},
      {"a past certificate is never overdue", ApplicationStatus::Certified, true, "2025-12-31", "100", {}},
      {"nor is a past certificate left as a draft", ApplicationStatus::Draft, true, "2025-12-31", "0", {}},
  };
  // The due dates are given directly, so this test does not depend on how due_dates works them
  // out.
  DueDates due{date("2025-02-07"), date("2025-02-17"), date("2025-03-22")};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PeriodRow row;
    row.status = c.status;
    // An empty Hist is enough to mark a past certificate; its presence alone switches overdue off,
    // whatever the status.
    if (c.past_certificate) row.hist = Hist{};
    EXPECT_EQ(overdue_of(row, due, *parse_decimal(c.outstanding), date(c.today)), c.overdue);
  }
  // Without a submission or certification date there is nothing to be late for.
  PeriodRow submitted;
  // Only the IPA date is set, and by 2030 it is long past. It must not stand in for the missing
  // IPC date, nor below for the missing payment date.
  submitted.status = ApplicationStatus::Submitted;
  EXPECT_TRUE(overdue_of(submitted, {date("2025-02-07"), {}, {}}, Decimal(), date("2030-01-01")).empty());
  PeriodRow certified;
  certified.status = ApplicationStatus::Certified;
  EXPECT_TRUE(overdue_of(certified, {date("2025-02-07"), {}, {}}, Decimal(1), date("2030-01-01")).empty());
}

TEST(DueDates, DaysToPayNeedBothDates) {
  struct Case {
    Text certified, paid;
    std::optional<int32_t> days;
  };
  // The third pair crosses a year end: 31 days of January + 28 of February + 1 = 60. Paying on the
  // day of certification gives 0, which is an answer, unlike the empty result when a date is
  // missing or unreadable.
  const std::vector<Case> cases = {
      {"2025-02-20", "2025-03-22", 30}, {"2025-02-20", "2025-02-20", 0}, {"2024-12-31", "2025-03-01", 60},
      {"2025-02-20", {}, {}},           {{}, "2025-03-22", {}},          {"2025-02-20", "March", {}},
  };
  for (const auto& c : cases) {
    PeriodRow row;
    row.certified_at = c.certified;
    row.paid_at = c.paid;
    EXPECT_EQ(days_to_pay(row), c.days) << c.certified.value_or("-") << " .. " << c.paid.value_or("-");
  }
}

}  // namespace
}  // namespace corvane
