// The register reports and the notices log through build_report: each
// register's columns as its definition gives them (long notes left out), the
// rows' values by column key, the view's own totals, and the notices log with
// a draft that has not been sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/notices_fixture.h"
#include "support/report_calls.h"

namespace corvane::testing {
namespace {

class RegisterReports : public ReportCalls<NoticesFixture> {};

// The registers are read while empty, so this test fixes their headings alone; the values are left
// to the next test.
TEST_F(RegisterReports, EachRegisterPrintsItsOwnColumnsWithoutTheLongNotes) {
  struct Case {
    const char* key;
    // Written as label:kind, the form column_texts returns, so a changed kind fails just as a
    // changed label does.
    std::vector<std::string> between;  // the columns between "Ref." and "Status"
  };
  const std::vector<Case> cases = {
      {"reg_risk",
       {"Type:text", "Description:text", "Category:text", "Owner:text", "P (1-5):text", "I (1-5):text", "Score:number",
        "Impact value:money", "Prob. %:pct", "EMV:money"}},
      {"reg_claims",
       {"Event / claim:text", "Clause:text", "Event date:date", "Notice date:date", "Time-bar:date",
        "EOT claimed (d):number", "EOT granted (d):number", "Claimed:money", "Assessed:money", "Agreed:money"}},
      {"reg_bonds",
       {"Type:text", "Bank / insurer:text", "Amount:money", "Issued:date", "Expiry:date", "Days to expiry:number"}},
      {"reg_tenders",
       {"Tender / project:text", "Client:text", "Consultant:text", "Location:text", "Estimated value:money",
        "Received:date", "Closing:date", "Days to close:number", "Bid / no-bid:text", "Reason:text",
        "Price submitted:money", "Margin %:pct"}},
      {"reg_clarifications",
       {"Type:text", "Subject / question:text", "Raised:date", "Answered:date", "Days open:number",
        "Price impact:money"}},
      {"reg_dayworks",
       {"Date:date", "Work done:text", "Labour:money", "Plant:money", "Materials:money", "Add-on %:pct", "Total:money",
        "Signed by engineer:text", "In IPC:text"}},
      {"reg_contra", {"Date:date", "Subcontractor / supplier:text", "Reason:text", "Amount:money", "Deducted in:text"}},
      {"reg_commitments",
       {"Supplier / subcontractor:text", "Description:text", "Cost code:text", "Order date:date", "Committed:money",
        "Invoiced:money", "Paid:money", "Uninvoiced:money"}},
      {"reg_priceadj",
       {"Period:text", "Value of work:money", "Labour base:number", "Labour current:number", "Plant & fuel base:number",
        "Plant & fuel current:number", "Materials base:number", "Materials current:number", "Factor Pn:number",
        "Adjustment:money"}},
  };
  for (const auto& c : cases) {
    const Json doc = report_doc(c.key);
    EXPECT_EQ(doc["landscape"], true) << c.key;
    EXPECT_EQ(doc["subtitle"], "") << c.key;
    // This has to stop the test on failure, because the next line reads the first block.
    ASSERT_EQ(doc["blocks"].size(), 1u) << c.key;
    const Json t = doc["blocks"][0];
    // Each register in the list opens with Ref. and closes with Status, so a case gives only what
    // lies between. Whole lists are compared, which makes a moved or an extra column fail too.
    std::vector<std::string> expected = {"Ref.:text"};
    expected.insert(expected.end(), c.between.begin(), c.between.end());
    expected.push_back("Status:text");
    EXPECT_EQ(column_texts(t), expected) << c.key;
    // An empty register: its headings, no rows, no total.
    EXPECT_EQ(t["rows"].size(), 0u) << c.key;
    EXPECT_TRUE(t["total"].is_null()) << c.key;
  }
}

// Computed cells and totals are expected to equal what view_ok returns, so the test shows that the
// report passes the view's figures on. The rows are added first, because view and report must be
// read from the same data.
TEST_F(RegisterReports, RowsShowTheViewsValuesAndTheTotalIsTheViewsOwn) {
  // The data lacks a category and carries a response. The missing key must leave an empty cell
  // without shifting the later ones, and the response must not be printed, since it has no column.
  add_row({.reg = "risk",
           .data = R"({"type":"Risk","description":"Late steel","owner":"PM","p":"3","i":"4","impact":"1000.10",)"
                   R"("prob":"30","response":"Second supplier"})",
           .status = "Open",
           .ref = "R-1"});
  // The sort value places this row after R-1, and the checks by row index rely on that.
  add_row({.reg = "risk", .data = R"({"impact":"200","prob":"50"})", .status = "Closed", .ref = "R-2", .sort = 1});
  add_row({.reg = "commitments",
           .data = R"({"party":"Rebar Co","description":"Rebar","committed":"1000","invoiced":"400","paid":"100"})",
           .status = "Open",
           .ref = "PO-1"});
  // Only the committed amount is given, so the view has to form its totals with the invoiced and
  // paid amounts of this row absent.
  add_row({.reg = "commitments", .data = R"({"committed":"250.50"})", .ref = "PO-2", .sort = 1});

  const Json risk_view = view_ok("risk");
  const Json risk = only_table("reg_risk");
  ASSERT_EQ(risk["rows"].size(), 2u);
  // No "Category" in the row: an empty cell; the computed score and EMV as the view has them.
  const Json first = risk_view["rows"][0]["values"];
  EXPECT_EQ(risk["rows"][0].dump(), Json::array({"R-1", "Risk", "Late steel", "", "PM", "3", "4", first["score"],
                                                 "1000.10", "30", first["emv"], "Open"})
                                        .dump());
  EXPECT_EQ(risk["rows"][1][0], "R-2");
  // One cell for each of the twelve columns: impact is at index 8 and EMV at 10. The score is a
  // number column but gets no total, and neither does the probability.
  EXPECT_EQ(risk["total"].dump(), Json::array({"Total", "", "", "", "", "", "", "", risk_view["totals"]["impact"], "",
                                               risk_view["totals"]["emv"], ""})
                                      .dump());

  const Json commitments_view = view_ok("commitments");
  const Json commitments = only_table("reg_commitments");
  // Column 8 is Uninvoiced. It is computed by the view, as the stored data has no such key.
  EXPECT_EQ(commitments["rows"][0][8], commitments_view["rows"][0]["values"]["uninvoiced"]);
  const Json totals = commitments_view["totals"];
  EXPECT_EQ(commitments["total"].dump(), Json::array({"Total", "", "", "", "", totals["committed"], totals["invoiced"],
                                                      totals["paid"], totals["uninvoiced"], ""})
                                             .dump());
  // Column 5 is Committed, 1000 + 250.50. The plain number guards against a view total that is
  // wrong, which the comparison above would accept.
  EXPECT_EQ(commitments["total"][5], "1250.50");
}

TEST_F(RegisterReports, NoticesLogLeavesTheSentDateOfADraftEmpty) {
  // Saved first but printed second, so the log does not follow the order of entry.
  saved_notice(notice({{"no", "N-002"}, {"status", "sent"}, {"date", "2024-01-10"}, {"eventDate", "2024-01-02"}}));
  // The draft does have a date, 2024-01-12, yet its Sent cell is empty: the date is shown as sent
  // only when the status says so. It has no event date either, and without one there is no
  // time-bar to work out.
  saved_notice(notice({{"no", "N-001"}, {"status", "draft"}, {"date", "2024-01-12"}}));
  const Json doc = report_doc("notices");
  // Unlike the registers, this log prints in portrait.
  EXPECT_EQ(doc["landscape"], false);
  ASSERT_EQ(doc["blocks"].size(), 1u);
  const Json t = doc["blocks"][0];
  EXPECT_EQ(column_texts(t), (std::vector<std::string>{"No.:text", "Subject:text", "Clause:text", "To:text",
                                                       "Event:date", "Time-bar:date", "Sent:date", "Status:text"}));
  ASSERT_EQ(t["rows"].size(), 2u);
  EXPECT_EQ(t["rows"][0].dump(), R"(["N-001","Delay","20.1","E","","","","Draft"])");
  // The time-bar is the view's: 28 days from the event.
  EXPECT_EQ(t["rows"][1].dump(), R"(["N-002","Delay","20.1","E","2024-01-02","2024-01-30","2024-01-10","Sent"])");
  // None of the columns holds money, so there is nothing to total even with rows present.
  EXPECT_TRUE(t["total"].is_null());
}

}  // namespace
}  // namespace corvane::testing
