// The application list: due dates, what is paid and outstanding, what is
// overdue on the day the clock is set to, days to pay and the cut-off the
// next application would get.
#include <vector>

#include "support/valuation_fixture.h"

namespace corvane::testing {
namespace {

// Returns the names in the order the object yields them. The lists compared with it aren't
// alphabetical, so the tests also pin the order in which members are written.
std::vector<std::string> keys_in(const Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

// The helper builds its application in whatever project is current, so a test that wants a
// separate project must assign it first.
class PeriodsListTest : public ValuationFixture {
 protected:
  // One item of 10 at 100.00, 5 applied for and 4 certified; rates zero, so
  // the applied J is 500.00 and the certified J 400.00.
  int32_t one_application(const Period& p) {
    set_rates({});
    // The three terms drive the expected due dates: 7 days from the cut-off for the IPA, 14 from
    // submission for the IPC and 30 from certification for the payment.
    insert("UPDATE project_settings SET ipa_days = 7, ipc_days = 14, pay_days = 30 WHERE project_id = ?1", project);
    const int32_t item = add_item({.bill = add_bill("1"), .ref = "A", .qty = "10", .rate = "100"});
    const int32_t id = add_period(p);
    set_qty(id, item, "5", "4");
    return id;
  }
};

TEST_F(PeriodsListTest, DueDatesPaymentsAndOverdue) {
  // A deleted payment is stored but mustn't count: with 150.00 live and 100.00 deleted, paid is
  // 150.00 and 250.00 of the certified 400.00 is outstanding.
  struct Payment {
    std::string amount;
    bool deleted;
  };
  struct Case {
    const char* name;
    Period period;
    std::vector<Payment> payments;
    Date today;
    Json expected;  // the members of the summary that the case is about
  };
  const Json null = nullptr;
  // Due dates are plain day counts: 31 January plus 7 is 7 February, 3 February plus 14 is 17
  // February, and 10 February plus 30 is 12 March. An application is overdue only from the day
  // after. Outstanding is certified less paid, so 400.00 less 500.00 gives -100.00, and daysToPay
  // runs from certification to payment, here from the 10th back to the 5th, or -5. A readable
  // history replaces the figures from the quantities: 300.00 certified, not 400.00.
  const std::vector<Case> cases = {
      {"a draft is not overdue on its IPA due date",
       {.cutoff = "2026-01-31"},
       {},
       {2026, 2, 7},
       {{"ipaDue", "2026-02-07"},
        {"overdue", Json::array()},
        {"applied", "500.00"},
        {"certified", null},
        {"grossCertified", null},
        {"outstanding", "0.00"},
        {"ipcDue", null},
        {"payDue", null},
        {"daysToPay", null},
        {"paid", "0.00"},
        {"histOnly", false}}},
      {"a draft is overdue the day after",
       {.cutoff = "2026-01-31"},
       {},
       {2026, 2, 8},
       {{"overdue", Json::array({"ipa"})}}},
      {"a cut-off that is not a date counts the IPA from today",
       {.cutoff = "31/01/2026"},
       {},
       {2026, 3, 1},
       {{"ipaDue", "2026-03-08"}, {"cutoff", "31/01/2026"}, {"overdue", Json::array()}}},
      {"submitted without a date has no IPC due, is never overdue and is certified at nothing yet",
       {.status = "submitted"},
       {},
       {2027, 1, 1},
       {{"ipcDue", null},
        {"overdue", Json::array()},
        {"certified", null},
        {"grossCertified", null},
        {"outstanding", "0.00"}}},
      {"submitted is overdue the day after its IPC due date",
       {.status = "submitted", .submitted_at = "2026-02-03"},
       {},
       {2026, 2, 18},
       {{"ipcDue", "2026-02-17"}, {"overdue", Json::array({"ipc"})}}},
      {"certified and paid in full is not overdue",
       {.status = "certified", .certified_at = "2026-02-10"},
       {{"400.00", false}},
       {2026, 6, 1},
       {{"payDue", "2026-03-12"}, {"paid", "400.00"}, {"outstanding", "0.00"}, {"overdue", Json::array()}}},
      {"a partial payment leaves the rest outstanding, not yet overdue on the due date",
       {.status = "certified", .certified_at = "2026-02-10"},
       {{"150.00", false}, {"100.00", true}},
       {2026, 3, 12},
       {{"paid", "150.00"}, {"outstanding", "250.00"}, {"overdue", Json::array()}}},
      {"a partial payment is overdue the day after the payment due date",
       {.status = "certified", .certified_at = "2026-02-10"},
       {{"150.00", false}},
       {2026, 3, 13},
       {{"outstanding", "250.00"}, {"overdue", Json::array({"payment"})}}},
      {"paid before certified: negative days, overpayment outstanding below zero",
       {.status = "paid", .certified_at = "2026-02-10", .paid_at = "2026-02-05"},
       {{"500.00", false}},
       {2027, 1, 1},
       {{"daysToPay", -5}, {"outstanding", "-100.00"}, {"overdue", Json::array()}, {"paidAt", "2026-02-05"}}},
      {"a certification date that is not a date gives no payment due and no days",
       {.status = "paid", .certified_at = "10/02/2026", .paid_at = "2026-02-12"},
       {},
       {2027, 1, 1},
       {{"certifiedAt", "10/02/2026"}, {"payDue", null}, {"daysToPay", null}}},
      {"a past certificate is never overdue",
       {.status = "certified",
        .hist = R"({"wd":"300","vo":"0","claims":"0","mos":"0","gross":"300","ret":"0","adv":"0","ded":"0"})",
        .certified_at = "2026-01-01"},
       {},
       {2027, 1, 1},
       {{"histOnly", true}, {"overdue", Json::array()}, {"certified", "300.00"}, {"outstanding", "300.00"}}},
      {"an unreadable stored history is an ordinary application",
       {.cutoff = "2026-01-31", .hist = R"({"wd":1})"},
       {},
       {2026, 6, 1},
       {{"histOnly", false}, {"overdue", Json::array({"ipa"})}, {"applied", "500.00"}}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new project for each case keeps earlier applications out of the list, which must hold
    // exactly one.
    project = create_project("L-" + std::to_string(++n));
    const int32_t id = one_application(c.period);
    for (const auto& p : c.payments) add_payment(id, p.amount, p.deleted);
    // The clock is set just before the list is read, since overdue, and the IPA due date when the
    // cut-off is unreadable, depend on today.
    set_today(c.today.year, c.today.month, c.today.day);
    const Json view = periods_view();
    ASSERT_EQ(view["periods"].size(), 1u);
    const Json& s = view["periods"][0];
    EXPECT_EQ(s["id"], id);
    // Only the members a case names are compared, so a case can stay silent about the rest of the
    // summary.
    for (auto it = c.expected.begin(); it != c.expected.end(); ++it) {
      EXPECT_EQ(s[it.key()], it.value()) << it.key();
    }
  }
}

TEST_F(PeriodsListTest, NextCutoff) {
  struct Case {
    const char* name;
    std::string rule;
    std::optional<int32_t> day;
    std::string exceptions;
    std::optional<std::string> start;
    std::optional<std::string> last_cutoff;
    std::string expected;
  };
  // The search starts after the last cut-off if there is one, otherwise at the contract start,
  // otherwise today. The last cut-off is itself excluded (31 January gives 28 February), but today
  // counts. An exception pairs the rule's date with its replacement: 31 March becomes 27 March,
  // and if the last cut-off was 28 March that is too early, so 30 April follows.
  const std::vector<Case> cases = {
      {"month end from today", "month-end", std::nullopt, "[]", std::nullopt, std::nullopt, "2026-05-31"},
      {"day n on today itself", "day-n", 10, "[]", std::nullopt, std::nullopt, "2026-05-10"},
      {"from the contract start", "month-end", std::nullopt, "[]", "2026-07-15", std::nullopt, "2026-07-31"},
      {"after the last cut-off", "month-end", std::nullopt, "[]", "2025-01-01", "2026-01-31", "2026-02-28"},
      {"day 31 held to the month's end", "day-n", 31, "[]", std::nullopt, "2026-01-31", "2026-02-28"},
      {"no day means the 25th, next month when passed", "day-n", std::nullopt, "[]", std::nullopt, "2026-03-25",
       "2026-04-25"},
      {"an exception moves the cut-off", "month-end", std::nullopt, R"([["2026-03-31","2026-03-27"]])", std::nullopt,
       "2026-02-28", "2026-03-27"},
      {"a move before the start passes to the next month", "month-end", std::nullopt,
       R"([["2026-03-31","2026-03-27"]])", std::nullopt, "2026-03-28", "2026-04-30"},
      {"an unreadable last cut-off falls back to the start", "month-end", std::nullopt, "[]", "2026-09-02", "soon",
       "2026-09-30"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    project = create_project("N-" + std::to_string(++n));
    insert(
        "UPDATE project_settings SET cutoff_rule = ?2, cutoff_day = ?3, cutoff_exceptions = ?4 WHERE project_id = ?1",
        project, c.rule, c.day, c.exceptions);
    insert("UPDATE contracts SET start = ?2 WHERE project_id = ?1", project, c.start);
    if (c.last_cutoff) {
      // The older application shows that only the latest cut-off counts. When that one is "soon",
      // the search goes to the contract start and not back to January 2000.
      add_period({.no = 1, .cutoff = "2000-01-31"});
      add_period({.no = 2, .cutoff = *c.last_cutoff});
    }
    // Today decides only the cases with neither a contract start nor a last cut-off, the first
    // two.
    set_today(2026, 5, 10);
    EXPECT_EQ(periods_view()["nextCutoff"], c.expected);
  }
}

TEST_F(PeriodsListTest, ViewShapeAndOrder) {
  Json view = periods_view();
  EXPECT_EQ(keys_in(view), (std::vector<std::string>{"projectId", "version", "currency", "terms", "originalSum",
                                                     "periods", "nextCutoff"}));
  // With no applications the list is an empty array, not null, and the sum is still given as an
  // amount.
  EXPECT_EQ(view["periods"], Json::array());
  EXPECT_EQ(view["originalSum"], "0.00");
  EXPECT_EQ(view["currency"], "SAR");
  EXPECT_EQ(view["terms"]["retentionPct"], "10");

  // Number 2 is inserted before number 1, so the order checked below must come from the number and
  // not from the order of insertion.
  add_period({.no = 2, .cutoff = "2026-02-28"});
  add_period({.no = 1});
  const std::string now = now_timestamp();
  // This third application is written as already deleted, and the list must leave it out: two are
  // expected, not three.
  insert(
      "INSERT INTO periods (uuid, project_id, no, cutoff, created_at, updated_at, deleted_at) "
      "VALUES (?1, ?2, 3, '2026-03-31', ?3, ?3, ?3)",
      new_ulid(), project, now);
  view = periods_view();
  ASSERT_EQ(view["periods"].size(), 2u);
  EXPECT_EQ(view["periods"][0]["no"], 1);
  EXPECT_EQ(view["periods"][1]["no"], 2);
  // Both applications are drafts, so members such as ipcDue and payDue have no value yet, but
  // their keys must still be present.
  EXPECT_EQ(
      keys_in(view["periods"][0]),
      (std::vector<std::string>{"id",      "no",          "cutoff",       "status",         "histOnly", "ipcRef",
                                "ipaDue",  "submittedAt", "ipcDue",       "certifiedAt",    "payDue",   "paidAt",
                                "applied", "certified",   "grossApplied", "grossCertified", "paid",     "outstanding",
                                "overdue", "daysToPay",   "currency"}));
}

TEST_F(PeriodsListTest, TermsAreTheSameRecordAsInTheList) {
  // The percentage is stored in ten-thousandths, so 125000 reads "12.5". The stored exception has
  // one date where a pair is needed, and it reads as an empty list instead of failing the call.
  insert(
      R"(UPDATE project_settings SET retention_pct_s = 125000, cutoff_exceptions = '[["2026-01-31"]]' WHERE project_id = ?1)",
      project);
  auto e = call("get_terms", {{"projectId", project}});
  ASSERT_TRUE(is_ok(e)) << e.to_json().dump();
  // The whole records are compared, so a term added to or formatted differently in only one of the
  // two answers fails here.
  EXPECT_EQ(e.value, periods_view()["terms"]);
  EXPECT_EQ(e.value["retentionPct"], "12.5");
  EXPECT_EQ(e.value["cutoffExceptions"], Json::array());
  EXPECT_EQ(e.value["start"], nullptr);
}

TEST_F(PeriodsListTest, AccessIsCheckedOnBothModules) {
  // Estimators may read projects but not payment applications.
  create_user("est", {"estimator"});
  create_user("pay", {"payment"});
  // This user isn't a member of the project either, so the permission message shows that the role
  // is checked before membership.
  sign_in("est");
  auto e = call("list_periods", {{"projectId", project}});
  EXPECT_EQ(kind_of(e), "forbidden");
  EXPECT_EQ(message_of(e), "You do not have permission to do this.");
  // The payment role passes the permission check, which leaves the missing membership as the
  // reason for refusal.
  sign_in("pay");
  e = call("list_periods", {{"projectId", project}});
  EXPECT_EQ(message_of(e), "You are not a member of this project.");
}

}  // namespace
}  // namespace corvane::testing
