// One project runs two payment applications through the commands alone, from
// the terms to the payment: cut-offs by rule and exception, quantities of
// every kind, the life-cycle refusals, payments, the basis summary and the
// time-related preliminaries.
#include <map>

#include "support/valuation_fixture.h"

namespace corvane::testing {
namespace {

// Drives two payment applications of one project through the command layer, so each step starts
// from what the earlier commands stored. A bill with a measured and a time-based item gets its
// contract terms, then each application is opened, given applied quantities, submitted, given
// certified quantities and certified. The order matters: a new application needs the previous one
// submitted, and certified quantities need a submitted one. Payments on the first certificate move
// it between certified and paid. Expected figures are small enough to work out by hand, as
// retention, advance, deductions and VAT are all zero.
class TwoApplicationsTest : public ValuationFixture {
 protected:
  // Reads the version afresh for each command, because an earlier command may have moved it on. A
  // caller that passes its own version keeps it. Plain reads such as list_payments use call
  // directly and send none.
  Envelope run(const std::string& name, JsonIn args) {
    if (!args.contains("version")) args["version"] = version();
    return call(name, args);
  }
  // Returns void because the ASSERT macros need that. A failed assertion leaves only this helper,
  // so the test body carries on with its next line; the envelope is printed to show why the
  // command failed.
  void ok(const Envelope& e) { ASSERT_TRUE(is_ok(e)) << e.to_json().dump(); }
  void refused(const Envelope& e, const std::string& message) {
    ASSERT_FALSE(is_ok(e));
    EXPECT_EQ(message_of(e), message);
  }
  Envelope edit(int32_t period, JsonIn edits) {
    return run("set_period_quantities", {{"periodId", period}, {"edits", edits}});
  }
  Envelope move(int32_t period, const std::string& action, const std::string& on) {
    return run("transition_period", {{"periodId", period}, {"action", action}, {"on", on}});
  }
  std::string status(int32_t period) { return detail(period)["summary"]["status"]; }
  // applied|certified quantity of an item.
  std::string qty(int32_t period, int32_t item) {
    // The quantities are compared as text, so "25" and "25.00" would differ here.
    const Json i = item_of(detail(period), item);
    return i["sub"].get<std::string>() + "|" + i["appr"].get<std::string>();
  }
};

TEST_F(TwoApplicationsTest, FromTermsToPayment) {
  const int32_t bill = add_bill("1");
  const int32_t measured = add_item({.bill = bill, .ref = "A", .qty = "100", .rate = "10"});
  const int32_t prelims = add_item({.bill = bill, .ref = "P", .qty = "12", .rate = "100", .basis = "time"});
  ok(run("update_terms", {{"projectId", project},
                          {"terms",
                           {{"contractType", "remeasured"},
                            {"form", ""},
                            {"methodOfMeasurement", ""},
                            {"start", "2025-01-15"},
                            {"completion", "2026-01-14"},
                            {"signed", nullptr},
                            {"dlpDays", 365},
                            {"retentionPct", "0"},
                            {"retentionLimitPct", "0"},
                            {"advancePct", "0"},
                            {"recoveryPct", "0"},
                            {"vatPct", "0"},
                            {"mosPct", "0"},
                            {"ipaDays", 7},
                            {"ipcDays", 28},
                            {"payDays", 56},
                            {"cutoffRule", "day-n"},
                            {"cutoffDay", 31},
                            {"cutoffExceptions", JsonIn::array({JsonIn::array({"2025-02-28", "2025-03-03"})})}}}}));

  // The first cut-off falls in the start's month; the second is February's,
  // moved by its exception.
  EXPECT_EQ(periods_view()["nextCutoff"], "2025-01-31");
  auto opened = run("start_next_period", {{"projectId", project}});
  ok(opened);
  const int32_t first = opened.value.get<int32_t>();
  EXPECT_EQ(detail(first)["summary"]["cutoff"], "2025-01-31");
  refused(run("start_next_period", {{"projectId", project}}),
          "IPA 1 is still a draft. Submit it before starting the next one.");

  // Applied: a percentage and the time-related share (1 of 12 months).
  ok(edit(first, JsonIn::array({{{"itemId", measured}, {"which", "sub"}, {"pct", "25"}}})));
  auto time_related = run("apply_time_related", {{"periodId", first}});
  ok(time_related);
  EXPECT_EQ(time_related.value, 1);
  EXPECT_EQ(qty(first, measured), "25|0");
  EXPECT_EQ(qty(first, prelims), "1|0");
  // The application is still a draft, so only its applied side can be edited; the same edit passes
  // once it has been submitted.
  refused(edit(first, JsonIn::array({{{"itemId", measured}, {"which", "appr"}, {"qty", "20"}}})),
          "Certified quantities can only change while the application is submitted.");

  ok(move(first, "submit", "2025-02-03"));
  // Certified: a cumulative quantity and a this-period quantity.
  ok(edit(first, JsonIn::array({{{"itemId", measured}, {"which", "appr"}, {"qty", "20"}},
                                {{"itemId", prelims}, {"which", "appr"}, {"thisPeriod", "1"}}})));
  // The certificate comes to 20 x 10 + 1 x 100 = 300.00, the debt that the payments further down
  // have to meet.
  ok(move(first, "certify", "2025-02-20"));
  EXPECT_EQ(status(first), "certified");

  opened = run("start_next_period", {{"projectId", project}});
  ok(opened);
  const int32_t second = opened.value.get<int32_t>();
  // Day 31 in February means the 28th, which is the date the exception is keyed by; it moves the
  // cut-off to 3 March.
  EXPECT_EQ(detail(second)["summary"]["cutoff"], "2025-03-03");
  // This period's applied quantity adds to the first application's 25.
  ok(edit(second, JsonIn::array({{{"itemId", measured}, {"which", "sub"}, {"thisPeriod", "30"}}})));
  ok(run("apply_time_related", {{"periodId", second}}));
  // The new application starts from the first one's cumulative quantities: 25 + 30 = 55 applied,
  // while the certified 20 is carried over untouched.
  EXPECT_EQ(qty(second, measured), "55|20");
  EXPECT_EQ(qty(second, prelims), "2|1");

  // Payments of 200 and 100 cover the 300.00 due; taking one back reopens the debt.
  ok(run("add_payment", {{"periodId", first}, {"date", "2025-03-10"}, {"amount", "200"}, {"reference", "T1"}}));
  EXPECT_EQ(status(first), "certified");
  ok(run("add_payment", {{"periodId", first}, {"date", "2025-03-12"}, {"amount", "100.00"}, {"reference", "T2"}}));
  EXPECT_EQ(status(first), "paid");
  auto payments = call("list_payments", {{"projectId", project}});
  ok(payments);
  ASSERT_EQ(payments.value.size(), 2u);
  // The second entry has to be the payment of 100. Without it 200 remains, and the 100 added next
  // brings the total back to 300; had the 200 gone, the certificate would stay short.
  ok(run("delete_payment", {{"paymentId", payments.value[1]["id"]}}));
  EXPECT_EQ(status(first), "certified");
  ok(run("add_payment", {{"periodId", first}, {"date", "2025-03-15"}, {"amount", "100"}, {"reference", "T3"}}));
  EXPECT_EQ(status(first), "paid");

  ok(move(second, "submit", "2025-03-05"));
  ok(edit(second, JsonIn::array({{{"itemId", measured}, {"which", "appr"}, {"qty", "50"}}})));
  ok(move(second, "certify", "2025-03-25"));
  // Both certificates are issued at this point, and quantities are cumulative, so the later one
  // builds on the first. Only the latest can be reopened.
  refused(move(first, "reopen", "2025-03-26"), "A later certificate exists. Reopen that one first.");

  // Reopening and certifying the second again keeps it unpaid: nothing was paid on it.
  ok(move(second, "reopen", "2025-03-26"));
  ok(move(second, "certify", "2025-03-27"));
  EXPECT_EQ(status(second), "certified");

  auto summary = call("basis_summary", {{"projectId", project}});
  ok(summary);
  // There is a row for a basis even when no item uses it, as the lumpsum check below shows.
  ASSERT_EQ(summary.value.size(), 11u);
  std::map<std::string, std::string> rows;
  for (const auto& r : summary.value)
    rows[r["key"]] = std::to_string(r["items"].get<int>()) + "|" + r["amount"].get<std::string>();
  // The measured item has no basis of its own, so the remeasured contract type decides it. Amounts
  // come from the full bill quantity, not from progress: 100 x 10 here and 12 x 100 for the
  // time-based item.
  EXPECT_EQ(rows["remeasure"], "1|1000.00");
  EXPECT_EQ(rows["time"], "1|1200.00");
  EXPECT_EQ(rows["lumpsum"], "0|0.00");
}

}  // namespace
}  // namespace corvane::testing
