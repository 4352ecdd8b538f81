// The answer of an application edit against a fresh read of the application:
// every row, bill total, certificate line and header value it carries must
// read as get_period reads it after the edit, so the window can apply it in
// place instead of loading the application again.
#include <string>
#include <vector>

#include "support/valuation_fixture.h"

namespace corvane::testing {
namespace {

class PeriodPatchTest : public ValuationFixture {
 protected:
  void SetUp() override {
    ValuationFixture::SetUp();
    set_rates({.retention = "5", .vat = "15"});
    const int32_t bill = add_bill("1");
    heading = add_item({.bill = bill, .ref = "H", .summary = true});
    sub_heading = add_item({.bill = bill, .ref = "H.1", .parent = heading, .summary = true});
    measured = add_item({.bill = bill, .ref = "A", .qty = "120", .rate = "13.335", .parent = sub_heading});
    add_item({.bill = bill, .ref = "B", .qty = "4", .rate = "250", .parent = heading});
    lump = add_item({.bill = add_bill("2"), .ref = "L", .qty = "1", .rate = "95000", .basis = "lumpsum"});
    const int32_t first = add_period({.status = "certified", .certified_at = "2026-02-05"});
    set_qty(first, measured, "10", "8");
    period = add_period({.no = 2, .cutoff = "2026-02-28"});
    set_qty(period, measured, "10", "8");
  }

  // Each carried row and bill found in the fresh detail, and every figure the
  // answer carries compared with it.
  void expect_fresh(const Json& patch, size_t rows) {
    const Json fresh = detail(period);
    EXPECT_EQ(patch["version"], fresh["version"]);
    EXPECT_EQ(patch["summary"], fresh["summary"]);
    for (const char* key : {"applied", "certified", "mos", "mosAppr", "ded", "notes"})
      EXPECT_EQ(patch[key], fresh[key]) << key;
    EXPECT_EQ(patch["nextCutoff"], periods_view()["nextCutoff"]);
    EXPECT_EQ(patch["items"].size(), rows);
    for (const auto& item : patch["items"]) EXPECT_EQ(item, item_of(fresh, item["itemId"])) << item["ref"];
    for (const auto& bill : patch["bills"]) {
      bool found = false;
      for (const auto& b : fresh["bills"]) found = found || b == bill;
      EXPECT_TRUE(found) << bill.dump();
    }
  }

  int32_t heading = 0, sub_heading = 0, measured = 0, lump = 0, period = 0;
};

TEST_F(PeriodPatchTest, EachEditAnswersWhatAFreshReadShows) {
  struct Case {
    const char* name;
    JsonIn edit;
    size_t rows;  // the item edited and the summaries above it
  };
  const auto edit = [&](int32_t item, const char* key, const char* value) {
    return JsonIn{{"itemId", item}, {"which", "sub"}, {key, value}};
  };
  const std::vector<Case> cases = {
      {"a cumulative quantity under two headings", edit(measured, "qty", "33.3333"), 3},
      {"this period's quantity on top of the previous", edit(measured, "thisPeriod", "0.5"), 3},
      {"a percentage of the BoQ quantity", edit(measured, "pct", "12.5"), 3},
      {"a lump sum by percentage, beyond its BoQ quantity", edit(lump, "pct", "120"), 1},
      {"a lump sum back to a part", edit(lump, "qty", "0.4"), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = call("set_period_quantities", {{"periodId", period}, {"version", version()}, {"edits", {c.edit}}});
    ASSERT_TRUE(is_ok(e)) << message_of(e);
    expect_fresh(e.value, c.rows);
    EXPECT_EQ(e.value["bills"].size(), 1u);
  }
}

TEST_F(PeriodPatchTest, HeaderValuesAnswerTheLinesAndTheNextCutoff) {
  auto e = call("set_period_values", {{"periodId", period},
                                      {"version", version()},
                                      {"values", {{"cutoff", "2026-03-05"}, {"mos", "1500.5"}, {"ded", "20"}}}});
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  expect_fresh(e.value, 0);
  EXPECT_EQ(e.value["nextCutoff"], "2026-03-31");
  EXPECT_EQ(e.value["applied"]["c"], "1500.50");
}

}  // namespace
}  // namespace corvane::testing
