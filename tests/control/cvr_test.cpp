// The cost/value reconciliation through the dispatcher: which applications
// give value, how bills, budgets and expenses add up, the costs no bill
// takes, the cut-off and the order of refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/control_fixture.h"

namespace corvane::testing {
namespace {

// Every test starts with bill A and one item X worth 10 x 25 = 250.00, so a quantity on X turns
// into money at 25.00 a unit.
class CvrTest : public ControlFixture {
 protected:
  void SetUp() override {
    ControlFixture::SetUp();
    set_rates({});
    bill_a = add_bill("A", 1);
    x = add_item({.bill = bill_a, .ref = "X", .qty = "10", .rate = "25"});  // 250.00
  }
  // label|applied|value|cost|budget of a row.
  static std::string line(const Json& row) {
    // Only the budget may be null. The other amounts are read as text, and a null among them would
    // throw and fail the test.
    return row["label"].get<std::string>() + "|" + row["applied"].get<std::string>() + "|" +
           row["value"].get<std::string>() + "|" + row["cost"].get<std::string>() + "|" +
           (row["budget"].is_null() ? "null" : row["budget"].get<std::string>());
  }
  int32_t bill_a = 0, x = 0;
};

// Applied comes from the last period up to the cut-off whatever its status, value from the last
// one certified or paid. On 2026-03-31 that means 6 x 25 = 150.00 applied from the draft, but 2 x
// 25 = 50.00 certified in IPC 1. Quantities are to date: period 3 gives 8 x 25 = 200.00, not the
// sum of all three.
TEST_F(CvrTest, ValueFromTheLastCertificateAppliedFromTheLastApplication) {
  const int32_t p1 = add_period({.no = 1, .cutoff = "2026-01-31", .status = "certified"});
  set_qty(p1, x, "2", "2");
  const int32_t p2 = add_period({.no = 2, .cutoff = "2026-02-28", .status = "draft"});
  set_qty(p2, x, "6", "0");
  const int32_t p3 = add_period({.no = 3, .cutoff = "2026-04-30", .status = "paid"});
  set_qty(p3, x, "8", "8");
  struct Case {
    const char* cutoff;
    // Null when no certificate falls within the cut-off, as in the first case.
    Json source;
    const char* bill;  // label|applied|value|cost|budget
  };
  const Case cases[] = {
      {"2026-01-15", nullptr, "A Bill A|0.00|0.00|0.00|null"},
      {"2026-01-31", "IPC 1, cut-off 2026-01-31", "A Bill A|50.00|50.00|0.00|null"},
      {"2026-03-31", "IPC 1, cut-off 2026-01-31", "A Bill A|150.00|50.00|0.00|null"},
      {"2026-05-01", "IPC 3, cut-off 2026-04-30", "A Bill A|200.00|200.00|0.00|null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cutoff);
    const Json v = cvr_ok(c.cutoff);
    EXPECT_EQ(v["cutoff"], c.cutoff);
    EXPECT_EQ(v["valueSource"], c.source);
    ASSERT_EQ(v["rows"].size(), 1u);
    EXPECT_EQ(line(v["rows"][0]), c.bill);
    // The final value is the whole BoQ amount and does not move with the cut-off.
    EXPECT_EQ(v["rows"][0]["finalValue"], "250.00");
  }
}

// Covers the two ways to project a bill. Without a budget, the cost per unit of value so far is
// applied to the value left: 80 / 100 x (250 - 100) = 120.00. With a budget, what remains of it is
// used.
TEST_F(CvrTest, ProjectsCostToCompleteAndKeepsEveryBill) {
  const int32_t p1 = add_period({.no = 1, .cutoff = "2026-03-31", .status = "certified"});
  set_qty(p1, x, "4", "4");  // 100.00
  add_expense({.item = x, .actual = "80"});
  const int32_t bill_b = add_bill("B", 2);
  const int32_t y = add_item({.bill = bill_b, .ref = "Y", .qty = "1", .rate = "400"});
  const int32_t z = add_item({.bill = bill_b, .ref = "Z", .qty = "1", .rate = "100"});
  set_budget(y, "100");
  add_expense({.item = y, .actual = "30"});
  add_expense({.item = z, .actual = "90"});
  // A bill without items or costs still has its row, with zeros.
  add_bill("C", 3);

  const Json v = cvr_ok();
  ASSERT_EQ(v["rows"].size(), 3u);
  EXPECT_EQ(v["rows"][0].dump(),
            R"({"billId":)" + std::to_string(bill_a) +
                R"(,"label":"A Bill A","applied":"100.00","value":"100.00","cost":"80.00","margin":"20.00",)"
                R"("marginPct":"20","budget":null,"finalValue":"250.00","costToComplete":"120.00",)"
                R"("forecastCost":"200.00","forecastMargin":"50.00","forecastMarginPct":"20"})");
  // A budget on some items only: the budget left against the cost of them all, never below zero.
  EXPECT_EQ(line(v["rows"][1]), "B Bill B|0.00|0.00|120.00|100.00");
  // The budget of 100 is set on Y alone, but the cost is 30 + 90 = 120.00 over both items, so 100
  // - 120 is raised to zero.
  EXPECT_EQ(v["rows"][1]["costToComplete"], "0.00");
  EXPECT_EQ(v["rows"][1]["forecastCost"], "120.00");
  EXPECT_EQ(line(v["rows"][2]), "C Bill C|0.00|0.00|0.00|null");
  EXPECT_EQ(v["rows"][2]["finalValue"], "0.00");
  EXPECT_EQ(v["total"]["label"], "Total");
  EXPECT_EQ(v["total"]["billId"], nullptr);
  // The null budgets of A and C are skipped, so the total budget is B's 100.00.
  EXPECT_EQ(line(v["total"]), "Total|100.00|100.00|200.00|100.00");
  EXPECT_EQ(v["total"]["margin"], "-100.00");
  EXPECT_EQ(v["total"]["marginPct"], "-100");
  // The rows' forecasts added: 200 + 120 + 0. The total is not projected afresh from its own cost
  // and value.
  EXPECT_EQ(v["total"]["forecastCost"], "320.00");
  EXPECT_EQ(v["total"]["forecastMarginPct"], "57.33");  // (750 - 320) / 750
}

// Costs on X count when approved or paid and dated up to the cut-off: 10 + 1 = 11.00. What no
// listed bill takes is gathered in one extra row: 40 + 7 + 2 + 3 = 52.00, from no item, a heading,
// a deleted item and an item of a deleted bill.
TEST_F(CvrTest, EveryApprovedCostToTheCutoffCountsOnce) {
  const int32_t heading = add_item({.bill = bill_a, .ref = "H", .summary = true});
  const int32_t gone = add_item({.bill = bill_a, .ref = "G", .qty = "1", .rate = "1"});
  const int32_t old_bill = add_bill("D", 4);
  const int32_t in_old_bill = add_item({.bill = old_bill, .ref = "D1", .qty = "1", .rate = "1"});
  add_expense({.item = x, .actual = "10", .date = "2026-03-31"});
  add_expense({.item = x, .actual = "1", .status = "paid"});
  add_expense({.item = x, .actual = "100", .status = "draft"});
  add_expense({.item = x, .actual = "100", .status = "rejected"});
  add_expense({.item = x, .actual = "100", .deleted = true});
  add_expense({.item = x, .actual = "100", .date = "2026-04-01"});
  add_expense({.actual = "40"});
  add_expense({.item = heading, .actual = "7"});
  add_expense({.item = gone, .actual = "2"});
  add_expense({.item = in_old_bill, .actual = "3"});
  exec("UPDATE boq_items SET deleted_at = '2026-01-01T00:00:00+00:00' WHERE id = " + std::to_string(gone));
  // Only the bill is marked as deleted. Its item D1 is not, yet its cost must still leave the bill
  // rows and not get lost.
  exec("UPDATE bills SET deleted_at = '2026-01-01T00:00:00+00:00' WHERE id = " + std::to_string(old_bill));

  const Json v = cvr_ok();
  ASSERT_EQ(v["rows"].size(), 2u);
  EXPECT_EQ(line(v["rows"][0]), "A Bill A|0.00|0.00|11.00|null");
  // The extra row takes its own cost as its budget, so nothing is left to complete and the
  // forecast equals the cost. With a value of zero the margin percentages are "0" rather than a
  // division by zero.
  EXPECT_EQ(v["rows"][1].dump(),
            R"({"billId":null,"label":"Costs not allocated to a BOQ item","applied":"0.00","value":"0.00",)"
            R"("cost":"52.00","margin":"-52.00","marginPct":"0","budget":"52.00","finalValue":"0.00",)"
            R"("costToComplete":"0.00","forecastCost":"52.00","forecastMargin":"-52.00","forecastMarginPct":"0"})");
  EXPECT_EQ(v["total"]["cost"], "63.00");
  // Bill A has no budget, so the total is the extra row's 52.00 alone.
  EXPECT_EQ(v["total"]["budget"], "52.00");
}

// The extra row depends on the sum and not on whether such expenses exist: 40 - 40 = 0 leaves only
// bill A. Without that row no budget remains, so the total's budget is null.
TEST_F(CvrTest, CostsOfNoItemThatCancelOutGiveNoRow) {
  add_expense({.actual = "40"});
  add_expense({.actual = "-40"});
  const Json v = cvr_ok();
  EXPECT_EQ(v["rows"].size(), 1u);
  EXPECT_EQ(v["total"]["budget"], nullptr);
}

// Outer spaces and tabs are trimmed, and what is then empty means today. Month and day need two
// digits, and the day must exist in its month.
TEST_F(CvrTest, TheCutoffIsADateOrToday) {
  set_today(2026, 3, 15);
  struct Case {
    std::optional<std::string> cutoff;
    std::string answer;  // the cut-off used, or the refusal
  };
  const Case cases[] = {
      {" 2026-03-31\t", "2026-03-31"},
      {"", "2026-03-15"},
      {"  ", "2026-03-15"},
      {std::nullopt, "2026-03-15"},
      {"31/03/2026", "The cut-off must be a date (YYYY-MM-DD)."},
      {"2026-02-30", "The cut-off must be a date (YYYY-MM-DD)."},
      {"2026-3-31", "The cut-off must be a date (YYYY-MM-DD)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cutoff.value_or("absent"));
    auto r = cvr(c.cutoff);
    EXPECT_EQ(is_ok(r) ? r.value["cutoff"].get<std::string>() : message_of(r), c.answer);
  }
  EXPECT_EQ(cvr_ok(std::nullopt)["cutoff"], "2026-03-15");
  // An explicit JSON null for the cut-off is accepted as well.
  EXPECT_TRUE(is_ok(call("get_cvr", {{"projectId", project}, {"cutoff", nullptr}})));
}

// Access to the CVR is checked first, then the cut-off is read, then the applications are loaded
// under their own access rule. The same bad date therefore gets two different answers, depending
// on the role.
TEST_F(CvrTest, RefusalsComeInTheirOrder) {
  const std::string bad = "not a date";
  const std::string no_permission = "You do not have permission to do this.";
  // The payment QS has no CVR: refused before the cut-off is read.
  sign_in_member("payqs", {"payment"});
  EXPECT_EQ(message_of(cvr(bad)), no_permission);
  // A role with the CVR and the BoQ but not the applications: the cut-off
  // is read first, then the applications refuse.
  add_role("cvr_boq", {"cvr", "boq"});
  sign_in_member("cvronly", {"cvr_boq"});
  EXPECT_EQ(message_of(cvr(bad)), "The cut-off must be a date (YYYY-MM-DD).");
  // With a valid cut-off the same user gets further and is refused by the applications.
  EXPECT_EQ(message_of(cvr()), no_permission);
  // The cost controller of a new workspace reads the applications too.
  sign_in_member("costco", {"cost"});
  EXPECT_TRUE(is_ok(cvr()));
  // Not a member of the project.
  create_user("outsider", {"commercial"});
  // The role would allow the report, so membership alone is missing here.
  sign_in("outsider");
  EXPECT_EQ(message_of(cvr()), "You are not a member of this project.");
}

}  // namespace
}  // namespace corvane::testing
