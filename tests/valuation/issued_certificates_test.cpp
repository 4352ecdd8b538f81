// A certificate once issued keeps its figures: later rate edits and item
// deletions in the BoQ leave a certified or paid application where it was,
// reopening values it at today's rates again, and certifying anew fixes the
// rates of that day. A lump sum counts at most at its BoQ quantity.
#include <functional>
#include <string>
#include <vector>

#include "support/valuation_fixture.h"

namespace corvane::testing {
namespace {

class IssuedCertificatesTest : public ValuationFixture {
 protected:
  Envelope run(const std::string& name, JsonIn args) {
    args["version"] = version();
    return call(name, args);
  }
  void ok(const Envelope& e) { ASSERT_TRUE(is_ok(e)) << e.to_json().dump(); }
  void move(int32_t period, const char* action) {
    ok(run("transition_period", {{"periodId", period}, {"action", action}, {"on", "2026-02-10"}}));
  }
  void set_rate(int32_t item, const char* rate) {
    ok(run("edit_boq_cells",
           {{"projectId", project}, {"edits", {{{"itemId", item}, {"field", "rate"}, {"value", rate}}}}}));
  }
  // status|certified J|outstanding of an application in the list.
  std::string standing(int32_t period) {
    const Json view = periods_view();
    for (const auto& p : view["periods"]) {
      if (p["id"] == period)
        return p["status"].get<std::string>() + "|" + p["certified"].get<std::string>() + "|" +
               p["outstanding"].get<std::string>();
    }
    return "missing";
  }
};

TEST_F(IssuedCertificatesTest, CertifiedAndPaidApplicationsKeepTheirFigures) {
  struct Case {
    const char* name;
    std::function<void(int32_t period, int32_t kept, int32_t gone)> change;
    std::string standing;  // status|certified J|outstanding
  };
  const std::vector<Case> cases = {
      {"nothing changed", [](int32_t, int32_t, int32_t) {}, "paid|690.00|0.00"},
      {"a rate edited", [&](int32_t, int32_t kept, int32_t) { set_rate(kept, "112.5"); }, "paid|690.00|0.00"},
      {"a certified item deleted",
       [&](int32_t, int32_t, int32_t gone) {
         ok(run("delete_boq_items", {{"projectId", project}, {"ids", {gone}}}));
       },
       "paid|690.00|0.00"},
      {"reopened after a rate edit: today's rates again",
       [&](int32_t period, int32_t kept, int32_t) {
         set_rate(kept, "112.5");
         move(period, "reopen");
       },
       "submitted|747.50|0.00"},
      {"certified anew after a rate edit: the new rate, with the payment kept",
       [&](int32_t period, int32_t kept, int32_t) {
         set_rate(kept, "112.5");
         move(period, "reopen");
         move(period, "certify");
         set_rate(kept, "90");
       },
       "certified|747.50|57.50"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    project = create_project(std::string("C-") + std::to_string(&c - cases.data()));
    set_rates({.vat = "15"});
    const int32_t bill = add_bill("1");
    const int32_t kept = add_item({.bill = bill, .ref = "A", .qty = "10", .rate = "100"});
    const int32_t gone = add_item({.bill = add_bill("2"), .ref = "B", .qty = "5", .rate = "40"});
    auto opened = run("start_next_period", {{"projectId", project}, {"cutoff", "2026-01-31"}});
    ok(opened);
    const int32_t period = opened.value.get<int32_t>();
    ok(run("set_period_quantities", {{"periodId", period},
                                     {"edits",
                                      {{{"itemId", kept}, {"which", "sub"}, {"qty", "4"}},
                                       {{"itemId", gone}, {"which", "sub"}, {"qty", "5"}}}}}));
    move(period, "submit");
    move(period, "certify");
    ok(run("add_payment", {{"periodId", period}, {"date", "2026-03-01"}, {"amount", "690"}, {"reference", ""}}));
    ASSERT_EQ(standing(period), "paid|690.00|0.00");
    c.change(period, kept, gone);
    EXPECT_EQ(standing(period), c.standing);
  }
}

TEST_F(IssuedCertificatesTest, ALaterDraftValuesAtTodaysRatesAgainstTheCertificate) {
  set_rates({});
  const int32_t item = add_item({.bill = add_bill("1"), .ref = "A", .qty = "10", .rate = "100"});
  auto opened = run("start_next_period", {{"projectId", project}, {"cutoff", "2026-01-31"}});
  ok(opened);
  const int32_t first = opened.value.get<int32_t>();
  ok(run("set_period_quantities",
         {{"periodId", first}, {"edits", {{{"itemId", item}, {"which", "sub"}, {"qty", "4"}}}}}));
  move(first, "submit");
  move(first, "certify");
  set_rate(item, "110");
  opened = run("start_next_period", {{"projectId", project}, {"cutoff", "2026-02-28"}});
  ok(opened);
  const Json next = detail(opened.value.get<int32_t>());
  // 4 at today's 110 less the 400.00 certified at 100.
  EXPECT_EQ(next["applied"]["a"], "440.00");
  EXPECT_EQ(next["applied"]["g"], "400.00");
  EXPECT_EQ(next["applied"]["j"], "40.00");
  EXPECT_EQ(detail(first)["certified"]["a"], "400.00");
  EXPECT_EQ(item_of(detail(first), item)["apprValue"], "400.00");
}

TEST_F(IssuedCertificatesTest, ALumpSumCountsAtMostAtItsBoqQuantity) {
  struct Case {
    const char* pct;
    std::string value, a, percent;
    Json flag;
  };
  const std::vector<Case> cases = {
      {"120", "95000.00", "95000.00", "120", "Over 100 % \xE2\x80\x94 not payable"},
      {"100", "95000.00", "95000.00", "100", nullptr},
      {"40", "38000.00", "38000.00", "40", nullptr},
  };
  set_rates({});
  const int32_t bill = add_bill("1");
  const int32_t lump = add_item({.bill = bill, .ref = "L", .qty = "1", .rate = "95000", .basis = "lumpsum"});
  const int32_t period = add_period({});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pct);
    ok(run("set_period_quantities",
           {{"periodId", period}, {"edits", {{{"itemId", lump}, {"which", "sub"}, {"pct", c.pct}}}}}));
    const Json d = detail(period);
    const Json row = item_of(d, lump);
    EXPECT_EQ(row["subValue"], c.value);
    EXPECT_EQ(row["subPct"], c.percent);
    EXPECT_EQ(row["flag"], c.flag);
    EXPECT_EQ(d["applied"]["a"], c.a);
    EXPECT_EQ(d["bills"][0]["applied"], c.value);
  }
}

}  // namespace
}  // namespace corvane::testing
