// The BoQ reports: one table per bill closed by the bill's own amount, bold
// heading lines counted within their bill, and the summary with the totals.
#include <gtest/gtest.h>

#include "support/reports_fixture.h"

namespace corvane::testing {
namespace {

class BoqReports : public ReportsFixture {};

TEST_F(BoqReports, PrintsEachBillWithItsOwnItemsAndAmount) {
  const int32_t one = add_bill("1", 1);
  const int32_t two = add_bill("1", 2);  // the same number twice
  add_bill("3", 3);                      // no items
  add_item({.bill = one, .ref = "A", .qty = "2", .rate = "10.5"});
  const int32_t head = add_item({.bill = two, .ref = "H", .qty = "1", .rate = "7", .summary = true, .sort = 1});
  add_item({.bill = two, .ref = "B", .qty = "3", .rate = "100", .parent = head, .sort = 2});
  const Json doc = report("boq");
  ASSERT_EQ(doc["blocks"].size(), 7u);
  // The bill's name already says "Bill 1": it is not said twice.
  EXPECT_EQ(block(doc, 0).dump(), R"({"type":"heading","text":"Bill 1"})");
  const Json first = block(doc, 1);
  EXPECT_EQ(first["columns"].dump(),
            R"([{"label":"Item","kind":"text"},{"label":"Description","kind":"text"},{"label":"Unit","kind":"text"},)"
            R"({"label":"Qty","kind":"number"},{"label":"Rate","kind":"number"},{"label":"Amount","kind":"money"}])");
  // A rate keeps at least its two decimals.
  EXPECT_EQ(first["rows"].dump(), R"([["A","Item A","m","2","10.50","21.00"]])");
  EXPECT_EQ(first["total"].dump(), R"(["Total","","","","","21.00"])");
  const Json second = block(doc, 3);
  ASSERT_EQ(second["rows"].size(), 2u);
  // A heading line prints its amount but no quantity or rate.
  EXPECT_EQ(second["rows"][0].dump(), R"(["H","Item H","m","","","300.00"])");
  EXPECT_EQ(second["strong"].dump(), "[0]");
  EXPECT_EQ(second["total"][5], "300.00");
  // A bill without items still prints its table and its amount.
  EXPECT_EQ(block(doc, 4)["text"], "Bill 3");
  EXPECT_EQ(block(doc, 5)["rows"].size(), 0u);
  EXPECT_EQ(block(doc, 5)["total"].dump(), R"(["Total","","","","","0.00"])");
  // The bills together.
  EXPECT_EQ(block(doc, 6).dump(), R"({"type":"fields","pairs":[["Grand total","321.00"]]})");
}

TEST_F(BoqReports, HeadingsSayTheBillOnceAndTheVariationsBillComesLast) {
  struct Case {
    const char* no;
    const char* name;
    const char* heading;
  };
  const std::vector<Case> cases = {
      {"1", "Bill 1 Substructure", "Bill 1 Substructure"},
      {"2", "Substructure", "Bill 2 — Substructure"},
      {"3", "BILL 3 - Frame", "BILL 3 - Frame"},
      {"4", "Bill 40 Drainage", "Bill 4 — Bill 40 Drainage"},
  };
  int32_t sort = 0;
  for (const auto& c : cases) {
    const int32_t bill = add_bill(Bill{.no = c.no, .sort = ++sort});
    insert("UPDATE bills SET name = ?1 WHERE id = ?2", std::string(c.name), bill);
    if (sort == 2) {
      const int32_t vo = add_bill(Bill{.no = "VO", .sort = ++sort});
      insert("UPDATE bills SET kind = 'vo', name = 'Variations' WHERE id = ?1", vo);
    }
  }
  const Json doc = report("boq");
  std::vector<std::string> headings;
  for (const auto& b : doc["blocks"])
    if (b["type"] == "heading") headings.push_back(b["text"]);
  EXPECT_EQ(headings, (std::vector<std::string>{"Bill 1 Substructure", "Bill 2 — Substructure", "BILL 3 - Frame",
                                                "Bill 4 — Bill 40 Drainage", "Bill VO — Variations"}));
}

TEST_F(BoqReports, SummaryListsBillsThenTheContractTotals) {
  const int32_t one = add_bill("1", 1);
  add_bill("2", 2);
  add_item({.bill = one, .ref = "A", .qty = "3", .rate = "1000.5"});
  const Json doc = report("boq_summary");
  ASSERT_EQ(doc["blocks"].size(), 2u);
  EXPECT_EQ(block(doc, 0)["rows"].dump(), R"([["1","Bill 1","1","3001.50"],["2","Bill 2","0","0.00"]])");
  EXPECT_EQ(block(doc, 0)["total"].dump(), R"(["Total","","","3001.50"])");
  EXPECT_EQ(block(doc, 1).dump(), R"({"type":"fields","pairs":[["Original contract","3,001.50"],)"
                                  R"(["Approved variations","0.00"],["Revised contract","3,001.50"]]})");
}

TEST_F(BoqReports, AProjectWithoutBills) {
  EXPECT_EQ(report("boq")["blocks"].size(), 0u);
  const Json summary = report("boq_summary");
  EXPECT_EQ(block(summary, 0)["rows"].size(), 0u);
  EXPECT_TRUE(block(summary, 0)["total"].is_null());
  EXPECT_EQ(block(summary, 1)["pairs"].size(), 3u);
}

}  // namespace
}  // namespace corvane::testing
