// The pre-contract reports through build_report: the tender closed by the
// view's own Total line, quotation packages with and without prices, and the
// rate analyses with their adoption shown as a local date.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/quote_fixture.h"
#include "support/rate_analysis_fixture.h"
#include "support/report_calls.h"

namespace corvane::testing {
namespace {

// ReportCalls wraps whichever fixture supplies the data, so the same report helpers serve the
// quotation tests here and the rate analysis tests below.
class PrecontractReports : public ReportCalls<QuoteFixture> {};

// Lays out one line of the view in the report's column order. Bills and the total carry the same
// keys, so either can be compared with a table row.
Json tender_line(const Json& b) {
  return cells_of(b, {"label", "direct", "overheads", "risk", "profit", "total", "marginPct"});
}

TEST_F(PrecontractReports, TenderShowsThePercentagesAndTheViewsBillsAndTotalLine) {
  add_priced_bill("B1", "1000", 0);
  const int32_t b2 = add_priced_bill("B2", "2500", 1);
  ASSERT_TRUE(is_ok(save_tender("10", "5", "10")));
  // B2's own percentages take the place of the tender's, while B1 keeps 10, 5 and 10.
  ASSERT_TRUE(is_ok(save_markup(b2, "12.5", "2.5", "7.5")));
  const Json view = tender();
  const Json doc = report_doc("tender");
  EXPECT_EQ(doc["landscape"], true);
  ASSERT_EQ(doc["blocks"].size(), 2u);
  EXPECT_EQ(doc["blocks"][0].dump(),
            R"({"type":"fields","pairs":[["Overheads %","10"],["Risk %","5"],["Profit %","10"]]})");
  const Json t = doc["blocks"][1];
  EXPECT_EQ(column_texts(t), (std::vector<std::string>{"Bill:text", "Direct cost:money", "Overheads:money",
                                                       "Risk:money", "Profit:money", "Tender:money", "Margin %:pct"}));
  ASSERT_EQ(t["rows"].size(), 2u);
  EXPECT_EQ(t["rows"][0].dump(), tender_line(view["bills"][0]).dump());
  // Each percentage applies to the sum so far: 12.5% of 2500 is 312.50, 2.5% of 2812.50 is 70.31,
  // 7.5% of 2882.81 is 216.21. The margin is profit over tender, 216.21 / 3099.02 = 6.98%. The
  // total's margin follows the same rule, 331.71 / 4369.52 = 7.59%, and cannot be had by adding
  // rows.
  EXPECT_EQ(t["rows"][1].dump(), R"(["B2 Bill B2","2500.00","312.50","70.31","216.21","3099.02","6.98"])");
  // The view's total line, margin included, not a sum made by the report.
  EXPECT_EQ(t["total"].dump(), R"(["Total","3500.00","412.50","125.31","331.71","4369.52","7.59"])");
}

// The view yields a total line even with no bills, and the report prints it instead of leaving the
// total null.
TEST_F(PrecontractReports, ATenderWithoutBillsStillCloses) {
  const Json doc = report_doc("tender");
  ASSERT_EQ(doc["blocks"].size(), 2u);
  EXPECT_EQ(doc["blocks"][1]["rows"].size(), 0u);
  EXPECT_EQ(doc["blocks"][1]["total"].dump(), tender_line(tender()["total"]).dump());
}

TEST_F(PrecontractReports, QuotationPackagesWithAndWithoutPrices) {
  const int32_t priced = new_package("Concrete");
  const int32_t a = new_supplier(priced, "A");
  const int32_t b = new_supplier(priced, "B");
  const int32_t line = new_line(priced, "C30", "10");
  ASSERT_TRUE(is_ok(set_prices(priced, {{line, a, "12"}, {line, b, "11.5"}})));
  // A is recommended although B is cheaper, 115.00 against 120.00, so the Lowest and Recommended
  // columns must differ.
  ASSERT_TRUE(is_ok(save_package("Concrete", priced, a)));
  const int32_t bare = new_package("Blockwork");
  new_supplier(bare, "C");
  const Json t = only_table("quotations");
  EXPECT_EQ(column_texts(t),
            (std::vector<std::string>{"Package:text", "Status:text", "Suppliers:number", "Lines:number", "Lowest:text",
                                      "Lowest total:money", "Recommended:text"}));
  // Blockwork prints first though it was created second. Without prices its lowest cells are
  // empty, not zero.
  EXPECT_EQ(t["rows"].dump(),
            R"([["Blockwork","Open","1","0","","",""],["Concrete","Open","2","1","B","115.00","A"]])");
  EXPECT_TRUE(t["total"].is_null());
}

class RateAnalysisReports : public ReportCalls<RateAnalysisFixture> {};

TEST_F(RateAnalysisReports, AnalysedRatesNewestVersionFirstAdoptedOnTheLocalDate) {
  // This needs a name: an unnamed temporary would be destroyed on this line, before any report is
  // built.
  const ZoneEastOfUtc zone;
  const int32_t item = add_rate_item("A.1", "95", 1);
  const int32_t first = worked_example(item);
  analysis_of(item, first);
  struct Case {
    const char* adopted_at;  // stored
    const char* shown;
  };
  // The offset inside the stamp counts: 23:30 at -03:00 is 02:30 UTC on the 11th, 06:30 local.
  // Text that is no time falls back to its first ten characters.
  const std::vector<Case> cases = {
      {"2026-02-10T08:30:00+00:00", "2026-02-10"},
      // 21:30 UTC is 01:30 the next morning four hours east.
      {"2026-02-10T21:30:00+00:00", "2026-02-11"},
      {"2026-02-10T23:30:00-03:00", "2026-02-11"},
      {"not a time stamp", "not a time"},
  };
  for (const auto& c : cases) {
    // The adoption goes on the first version, which prints as the second row because the newest
    // comes first.
    insert("UPDATE rate_analyses SET adopted_at = ?2 WHERE id = ?1", first, std::string(c.adopted_at));
    const Json t = only_table("rate_analyses");
    ASSERT_EQ(t["rows"].size(), 2u);
    EXPECT_EQ(t["rows"][0][3], "2");
    EXPECT_EQ(t["rows"][0][7], "") << "version 2 is not adopted";
    EXPECT_EQ(t["rows"][1].dump(),
              Json::array({"A.1", "Item A.1", "m2", "1", "Blockwork", "108.92", "95.00", c.shown}).dump());
  }
}

}  // namespace
}  // namespace corvane::testing
