// The cost report through the dispatcher: bills and categories, commitments
// matched by cost code to the first line that names them, the extra lines
// for what no line takes, the total worked from the lines, and the order in
// which bad arguments are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/control_fixture.h"

namespace corvane::testing {
namespace {

// Report rows are flattened to one text each, so a whole report can be compared as a list.
class CostReportTest : public ControlFixture {
 protected:
  // label|budget|committed|actual|forecast|variance|spentPct, null as "-".
  static std::string line(const Json& row) {
    // A null shows as "-" and so stays distinct from "0.00": no budget is known, as against a
    // budget of nothing.
    std::string out = row["label"].get<std::string>();
    for (const char* key : {"budget", "committed", "actual", "forecast", "variance", "spentPct"}) {
      out += "|" + (row[key].is_null() ? std::string("-") : row[key].get<std::string>());
    }
    return out;
  }
  // The total is added after the rows, so the last text is the total even in an empty report.
  static std::vector<std::string> lines(const Json& view) {
    std::vector<std::string> out;
    for (const auto& r : view["rows"]) out.push_back(line(r));
    out.push_back(line(view["total"]));
    return out;
  }
};

// Grouped by bill there are no rows without bills, while the five categories are listed even when
// empty. Categories have no budget, so variance and spent % are null there, in the total as well.
TEST_F(CostReportTest, AnEmptyProjectReportsZeroTotals) {
  const Json by_bill = cost_report_ok("bill");
  EXPECT_EQ(by_bill["group"], "bill");
  EXPECT_EQ(lines(by_bill), std::vector<std::string>{"Total|0.00|0.00|0.00|0.00|0.00|0"});
  EXPECT_EQ(lines(cost_report_ok("category")),
            (std::vector<std::string>{"Labour|-|0.00|0.00|0.00|-|-", "Plant|-|0.00|0.00|0.00|-|-",
                                      "Material|-|0.00|0.00|0.00|-|-", "Subcontract|-|0.00|0.00|0.00|-|-",
                                      "Other|-|0.00|0.00|0.00|-|-", "Total|-|0.00|0.00|0.00|-|-"}));
}

// A cost code matches a bill's number or name, ignoring case and the code's own outer spaces. "b1"
// fits both the first bill's number and the second bill's name, and the first bill takes it. B1
// gets 400 + 1,000 = 1400.00.
TEST_F(CostReportTest, CommitmentsCountOnceInTheFirstLineThatNamesThem) {
  const int32_t b1 = add_bill("B1", 1);
  add_bill("B2", 2);
  insert("UPDATE bills SET name = 'b1' WHERE no = 'B2'");  // named like the first bill's number
  // The space belongs to the stored number and is not trimmed, so the code "b3" does not find this
  // bill and its 7 goes to the unmatched line.
  add_bill(" B3", 3);
  set_budget(add_item({.bill = b1, .ref = "1", .qty = "1", .rate = "1000"}), "1000");
  struct Case {
    const char* data;
    const char* status;
  };
  // Only the exact status "Cancelled" drops a commitment; "cancelled" still counts. An order dated
  // on the cut-off counts, one dated a day later does not, and one without a date does. Amounts
  // may carry a thousands comma.
  const Case commitments[] = {
      {R"({"cost_code":" b1 ","committed":"400","order_date":"2026-03-31"})", "Open"},
      {R"({"cost_code":"B1","committed":"1,000"})", "cancelled"},
      {R"({"cost_code":"B1","committed":"5000"})", "Cancelled"},
      {R"({"cost_code":"B1","committed":"5000","order_date":"2026-04-01"})", "Open"},
      {R"({"cost_code":"b3","committed":"7"})", ""},
      {R"({"cost_code":"","committed":"3"})", ""},
      {R"({"cost_code":"B2","committed":"9"})", ""},
      {R"({"cost_code":"B2","committed":"9","seq":1})", ""},  // a value that is no text: read as empty
      {"[1]", ""},                                            // no object: read as empty
  };
  for (const auto& c : commitments) add_commitment(c.data, c.status);

  // The unmatched line holds 7 + 3 = 10.00. The two unreadable entries add nothing, neither there
  // nor to B2, which keeps 9.00.
  EXPECT_EQ(lines(cost_report_ok("bill")),
            (std::vector<std::string>{"B1 Bill B1|1000.00|1400.00|0.00|1400.00|-400.00|0",
                                      "B2 b1|0.00|9.00|0.00|9.00|-9.00|0", " B3 Bill  B3|0.00|0.00|0.00|0.00|0.00|0",
                                      "Commitments without a matching cost code|0.00|10.00|0.00|10.00|-10.00|0",
                                      "Total|1000.00|1419.00|0.00|1419.00|-419.00|0"}));
}

// Costs on a heading, on a deleted item and on no item share one line: 7 + 3 + 10 = 20.00. The
// late and the draft expense of 900 count nowhere.
TEST_F(CostReportTest, EveryApprovedCostToTheCutoffIsReportedOnce) {
  const int32_t b1 = add_bill("1", 1);
  const int32_t b2 = add_bill("2", 2);
  const int32_t x = add_item({.bill = b1, .ref = "X", .qty = "1", .rate = "100"});
  const int32_t heading = add_item({.bill = b1, .ref = "H", .summary = true});
  const int32_t y = add_item({.bill = b2, .ref = "Y", .qty = "1", .rate = "100"});
  const int32_t gone = add_item({.bill = b2, .ref = "G", .qty = "1", .rate = "1"});
  set_budget(x, "100");
  set_budget(y, "200");
  add_commitment(R"({"cost_code":"1","committed":"150"})");
  add_expense({.item = x, .actual = "30", .category = "labour"});
  add_expense({.item = y, .actual = "50", .category = "plant"});
  add_expense({.item = heading, .actual = "7", .category = "labour"});
  add_expense({.item = gone, .actual = "3", .category = "unknown"});
  add_expense({.actual = "10", .category = "labour"});
  add_expense({.item = x, .actual = "900", .date = "2026-04-01"});
  add_expense({.item = x, .actual = "900", .status = "draft"});
  // Marked as deleted only after the expense was booked on it, so the cost outlives its item.
  exec("UPDATE boq_items SET deleted_at = '2026-01-01T00:00:00+00:00' WHERE id = " + std::to_string(gone));

  // The total forecast is the lines' forecasts added, its spent % the total actual over the total budget.
  EXPECT_EQ(lines(cost_report_ok("bill")),
            (std::vector<std::string>{"1 Bill 1|100.00|150.00|30.00|150.00|-50.00|30",
                                      "2 Bill 2|200.00|0.00|50.00|200.00|0.00|25",
                                      "Costs not allocated to a BOQ item|0.00|0.00|20.00|20.00|-20.00|0",
                                      "Total|300.00|150.00|100.00|370.00|-70.00|33.33"}));
  // By category a key no category lists counts nowhere.
  const Json by_category = cost_report_ok("category");
  // Labour takes 30 + 7 + 10 = 47.00, wherever the cost was booked. The 3 under the key "unknown"
  // is left out, so the total is 97.00 here against 100.00 by bill.
  EXPECT_EQ(line(by_category["rows"][0]), "Labour|-|0.00|47.00|47.00|-|-");
  EXPECT_EQ(line(by_category["rows"][1]), "Plant|-|0.00|50.00|50.00|-|-");
  // Row 5 follows the five categories. The code "1" names a bill but no category, so the same
  // commitment is unmatched in this grouping.
  EXPECT_EQ(line(by_category["rows"][5]), "Commitments without a matching cost code|-|150.00|0.00|150.00|-|-");
  EXPECT_EQ(line(by_category["total"]), "Total|-|150.00|97.00|247.00|-|-");
}

// Permission comes first, then the cut-off, then the group. With both arguments wrong the cut-off
// is the one refused, and a user without access hears of neither.
TEST_F(CostReportTest, ArgumentsAreRefusedInOrder) {
  set_today(2026, 3, 15);
  const std::string group = "Group the cost report by bill or by cost category.";
  const std::string cutoff = "The cut-off must be a date (YYYY-MM-DD).";
  struct Case {
    const char* group;
    std::optional<std::string> cutoff;
    std::string answer;  // the cut-off used, or the refusal
  };
  // The cut-off is trimmed but the group is not, and the group's case matters. An empty cut-off
  // means today, so "Bill" with "" is refused for its group.
  const Case cases[] = {
      {"bill", std::nullopt, "2026-03-15"},
      {"category", " 2026-03-31 ", "2026-03-31"},
      {"Bill", "", group},
      {" bill", std::nullopt, group},
      {"Bill", "31/03/2026", cutoff},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group);
    auto r = cost_report(c.group, c.cutoff);
    // Success and refusal are read into one text, so a case that should fail but succeeds shows
    // the date it used.
    EXPECT_EQ(is_ok(r) ? r.value["cutoff"].get<std::string>() : message_of(r), c.answer);
  }
  sign_in_member("payqs", {"payment"});
  EXPECT_EQ(message_of(cost_report("nonsense", "nonsense")), "You do not have permission to do this.");
}

}  // namespace
}  // namespace corvane::testing
