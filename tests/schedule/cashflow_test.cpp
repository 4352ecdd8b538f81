// The cash-flow forecast through get_cash_flow: the terms applied month by
// month, the payment lag, and the certified and paid figures to date.
#include <gtest/gtest.h>

#include "support/distribution_fixture.h"

namespace corvane {
namespace {

using testing::is_ok;
using testing::message_of;

// Seeds a project through the shared fixture, calls get_cash_flow and checks the JSON that comes
// back. Terms, spread, certified periods and payments are put in place before the call, partly by
// helpers and partly by direct SQL. One test reads the header of a project with no spread, one
// flattens the monthly rows to text and compares a full forecast, and the last signs in as two
// restricted users.
class CashFlowTest : public testing::DistributionFixture {
 protected:
  Json cash_flow() {
    auto r = call("get_cash_flow", {{"projectId", project}});
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return r.value;
  }
  // Writes the term straight into the settings row. The row must already exist, because an UPDATE
  // that matches nothing changes nothing.
  void set_pay_days(int days) {
    insert("UPDATE project_settings SET pay_days = ?2 WHERE project_id = ?1", project, days);
  }
  // The expected lines below depend on the order of these keys. A null figure prints as a dash,
  // which keeps a missing figure apart from 0.00.
  static std::string row_text(const Json& r) {
    std::string out = r["month"].get<std::string>();
    for (const char* k : {"gross", "retention", "recovery", "net", "vat", "advance", "receipts", "cumGross",
                          "cumReceipts", "certifiedCum", "paidCum"}) {
      out += " " + (r[k].is_null() ? std::string("-") : r[k].get<std::string>());
    }
    return out;
  }
};

TEST_F(CashFlowTest, WithoutDistributionTheHeaderStillShowsTheTerms) {
  add_item({.bill = add_bill("1"), .ref = "A", .qty = "1", .rate = "1234.5"});
  EXPECT_EQ(cash_flow().dump(),
            R"({"rows":[],"contract":"1234.50","lagMonths":4,"retentionPct":"10","advancePct":"15","vatPct":"0",)"
            R"("totalGross":"0.00","totalReceipts":"0.00","cutFrom":null,"cutAmount":null})");
  // The results fit 30-day months rounded half up: 44 days is 1.47 months and gives 1, 45 days is
  // 1.5 and gives 2. A negative term gives no lag.
  for (const auto& [days, lag] : std::vector<std::pair<int, int>>{{14, 0}, {15, 1}, {44, 1}, {45, 2}, {-20, 0}}) {
    set_pay_days(days);
    EXPECT_EQ(cash_flow()["lagMonths"], lag) << days;
  }
}

TEST_F(CashFlowTest, TheWorkedForecastWithCertifiedAndPaidToDate) {
  const int32_t bill = add_bill("1");
  const int32_t item = add_item({.bill = bill, .ref = "A", .qty = "1", .rate = "1000000"});
  set_rates({.retention = "10", .limit = "5", .advance = "10", .recovery = "10", .vat = "15"});
  set_pay_days(45);
  ASSERT_TRUE(is_ok(set(bill_target(bill), JsonIn::parse(R"([["2025-01","10"],["2025-02","30"],["2025-03","40"],
                                                              ["2025-04","20"]])"))));
  // Certified to date: 50,000 at the end of January, 380,000 at the end of
  // March (the later application of a month wins); 40,000 paid in February.
  set_qty(add_period({.no = 1, .cutoff = "2025-01-31", .status = "certified"}), item, "0.05", "0.05");
  set_qty(add_period({.no = 2, .cutoff = "2025-03-10", .status = "certified"}), item, "0.5", "0.5");
  const int32_t third = add_period({.no = 3, .cutoff = "2025-03-31", .status = "certified"});
  set_qty(third, item, "0.38", "0.38");
  add_period({.no = 4, .cutoff = "2025-04-30"});  // a draft certifies nothing
  // The payment belongs to the application cut off on 31 March, yet it shows in the February row:
  // paid figures follow the date of the payment.
  add_payment_on(third, "2025-02-10", "40000");
  set_today(2025, 3, 15);

  Json cf = cash_flow();
  EXPECT_EQ(cf["contract"], "1000000.00");
  EXPECT_EQ(cf["lagMonths"], 2);
  EXPECT_EQ(cf["retentionPct"], "10");
  EXPECT_EQ(cf["advancePct"], "10");
  EXPECT_EQ(cf["vatPct"], "15");
  EXPECT_EQ(cf["totalGross"], "1000000.00");
  // The 100,000 advance, plus 850,000 net and 127,500 VAT. The 50,000 of retention is not paid
  // back within the forecast.
  EXPECT_EQ(cf["totalReceipts"], "1077500.00");
  std::vector<std::string> rows;
  for (const auto& r : cf["rows"]) rows.push_back(row_text(r));
  // Retention stops at 5 % of the contract, 50,000: after 10,000 and 30,000, March gives 10,000
  // and not 40,000. Recovery reaches the full 100,000 advance in April. January's net and VAT,
  // 92,000, arrive two months later, so receipts run on to June although the work ends in April.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "2025-01 100000.00 10000.00 10000.00 80000.00 12000.00 100000.00 100000.00 100000.00 "
                      "100000.00 50000.00 0.00",
                      "2025-02 300000.00 30000.00 30000.00 240000.00 36000.00 0.00 0.00 400000.00 100000.00 "
                      "50000.00 40000.00",
                      "2025-03 400000.00 10000.00 40000.00 350000.00 52500.00 0.00 92000.00 800000.00 192000.00 "
                      "380000.00 40000.00",
                      "2025-04 200000.00 0.00 20000.00 180000.00 27000.00 0.00 276000.00 1000000.00 468000.00 - -",
                      "2025-05 0.00 0.00 0.00 0.00 0.00 0.00 402500.00 1000000.00 870500.00 - -",
                      "2025-06 0.00 0.00 0.00 0.00 0.00 0.00 207000.00 1000000.00 1077500.00 - -",
                  }));
}

TEST_F(CashFlowTest, EveryWindowItReadsMustBeOpenToTheUser) {
  add_bill("1");
  // Two roles that open the projects, the cash flow and the BoQ; only the
  // second opens the payment applications as well.
  for (const char* role : {"flow", "flow_paid"}) {
    insert("INSERT INTO roles (key, name, is_system, sort) VALUES (?1, ?1, 0, 9)", std::string(role));
    for (const char* module : {"projects", "cash_flow", "boq"}) {
      insert("INSERT INTO role_modules (role_id, module, access) SELECT id, ?2, 'read' FROM roles WHERE key = ?1",
             std::string(role), std::string(module));
    }
  }
  insert(
      "INSERT INTO role_modules (role_id, module, access) SELECT id, 'payment_applications', 'read' FROM roles "
      "WHERE key = 'flow_paid'");
  // Both users are members of the project, so what separates them is the payment_applications
  // module.
  add_member(project, create_user("flow", {"flow"}));
  add_member(project, create_user("paid", {"flow_paid"}));
  sign_in("flow");
  EXPECT_EQ(message_of(call("get_cash_flow", {{"projectId", project}})), "You do not have permission to do this.");
  sign_in("paid");
  auto r = call("get_cash_flow", {{"projectId", project}});
  EXPECT_TRUE(is_ok(r)) << message_of(r);
}

}  // namespace
}  // namespace corvane
