// Before a rate or quantity is written, the writer is told which applications
// already sent out value the item and how their amount due would move: a
// submitted one at once, a certified one (whose issued figures stand) as
// reopening would value it. Drafts and items no application holds are left out.
#include <string>
#include <vector>

#include "support/valuation_fixture.h"

namespace corvane::testing {
namespace {

class MovedApplicationsTest : public ValuationFixture {
 protected:
  void ok(const Envelope& e) { ASSERT_TRUE(is_ok(e)) << e.to_json().dump(); }
  Envelope run(const std::string& name, JsonIn args) {
    args["version"] = version();
    return call(name, args);
  }
  int32_t open_with(int32_t item, const char* cutoff, const char* qty) {
    auto opened = run("start_next_period", {{"projectId", project}, {"cutoff", cutoff}});
    EXPECT_TRUE(is_ok(opened)) << opened.to_json().dump();
    const int32_t period = opened.value.get<int32_t>();
    ok(run("set_period_quantities",
           {{"periodId", period}, {"edits", {{{"itemId", item}, {"which", "sub"}, {"qty", qty}}}}}));
    return period;
  }
  void move(int32_t period, const char* action) {
    ok(run("transition_period", {{"periodId", period}, {"action", action}, {"on", "2026-02-10"}}));
  }
  // What the question would name, as "no status amount→newAmount (change)".
  std::vector<std::string> moved(JsonIn items) {
    auto e = call("applications_moved_by", {{"projectId", project}, {"items", items}});
    EXPECT_TRUE(is_ok(e)) << e.to_json().dump();
    std::vector<std::string> out;
    for (const auto& a : e.value)
      out.push_back(std::to_string(a["no"].get<int>()) + " " + a["status"].get<std::string>() + " " +
                    a["amount"].get<std::string>() + "→" + a["newAmount"].get<std::string>() + " (" +
                    a["change"].get<std::string>() + ")");
    return out;
  }
};

// No. 1 certified at 4 × 100, No. 2 submitted at 6 to date, No. 3 a draft at 8.
TEST_F(MovedApplicationsTest, NamesTheApplicationsPastDraftThatHoldTheItem) {
  set_rates({});  // no retention, advance or VAT: the amount due is the work
  const int32_t bill = add_bill("1");
  const int32_t held = add_item({.bill = bill, .ref = "A", .qty = "10", .rate = "100"});
  const int32_t free = add_item({.bill = bill, .ref = "B", .qty = "5", .rate = "40"});
  const int32_t first = open_with(held, "2026-01-31", "4");
  move(first, "submit");
  move(first, "certify");
  move(open_with(held, "2026-02-28", "6"), "submit");
  open_with(held, "2026-03-31", "8");

  struct Case {
    const char* name;
    JsonIn items;
    std::vector<std::string> named;
  };
  const std::vector<Case> cases = {
      {"a lower rate lowers the certificate as reopened, and the submitted claim over it",
       {{{"itemId", held}, {"rate", "50"}}},
       {"1 certified 400.00→200.00 (-200.00)", "2 submitted 200.00→-100.00 (-300.00)"}},
      {"a quantity alone moves nothing an application values, yet they are named",
       {{{"itemId", held}, {"qty", "12"}}},
       {"1 certified 400.00→400.00 (0.00)", "2 submitted 200.00→200.00 (0.00)"}},
      {"an item no application holds", {{{"itemId", free}, {"rate", "1"}}}, {}},
      {"an item of no live row", {{{"itemId", 999999}, {"rate", "1"}}}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(moved(c.items), c.named) << c.name;

  auto bad = call("applications_moved_by", {{"projectId", project}, {"items", {{{"itemId", held}, {"rate", "x"}}}}});
  EXPECT_EQ(message_of(bad), "Rate must be a number.");
}

}  // namespace
}  // namespace corvane::testing
