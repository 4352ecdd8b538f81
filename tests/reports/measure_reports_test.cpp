// The measurement and subcontract reports through build_report: item
// references from the BoQ (empty when there is none, marked when the item was
// deleted), rejected expenses left
// out, the subcontract summary and one statement per subcontract, empty
// projects, and the BoQ's refusal of a user who reads measurement only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/commercial_reports_fixture.h"

namespace corvane::testing {
namespace {

// The records are stored out of order and in mixed states, so the tests can tell sorting,
// filtering and labelling apart from simply listing what was inserted.
class MeasureReports : public CommercialReportsFixture {
 protected:
  void SetUp() override {
    CommercialReportsFixture::SetUp();
    // A fatal failure in the base SetUp returns from that function only. Without this check the
    // lines below would go on with ids that may never have been set.
    if (HasFatalFailure()) return;
    // IR-2 goes in before IR-1 with the same date, so the report has to sort them itself.
    add_ir("IR-2", item_a, "12.5", "approved", "2026-02-02", "2026-02-04");
    add_ir("IR-1", std::nullopt, "0", "submitted", "2026-02-02");
    // An item deleted from the BoQ is named by its reference, marked deleted.
    const int32_t gone = add_item({.bill = bill1, .ref = "GONE", .qty = "1", .rate = "1", .sort = 9});
    // Any value that is not NULL marks the item as deleted here; the text need not be a date.
    exec("UPDATE boq_items SET deleted_at = 'x' WHERE id = " + std::to_string(gone));
    // A rejected inspection request stays in its report, unlike a rejected expense.
    add_ir("IR-3", gone, "1", "rejected", "2026-02-03");
    add_sheet("S-1", item_l, "1.2", "approved", "2026-01-20");
    add_sheet("S-2", gone, "3", "draft", "2026-01-21");
    // The amounts differ in size so that the total shows which ones were counted: 10.50 + 100 +
    // 1000 = 1110.50, while letting in the rejected one would give 6110.50.
    add_expense("2026-01-05", "draft", "10.50");
    add_expense("2026-01-06", "approved", "100");
    add_expense("2026-01-07", "paid", "1000");
    add_expense("2026-01-08", "rejected", "5000");
  }
};

TEST_F(MeasureReports, InspectionRequestsAndSheetsShowTheirItemReferences) {
  const Json irs = block(report("irs"), 0);
  EXPECT_EQ(irs["columns"].dump(),
            R"([{"label":"IR no.","kind":"text"},{"label":"Date","kind":"date"},{"label":"Item","kind":"text"},)"
            R"({"label":"Location","kind":"text"},{"label":"Qty","kind":"number"},{"label":"Status","kind":"text"},)"
            R"({"label":"Approved","kind":"date"}])");
  // The request without an item and the missing approval dates show as empty text, not as null.
  // The last piece uses the delimiter j because "(deleted)" followed by a quote would end a plain
  // raw string.
  EXPECT_EQ(rows_of(irs), R"([["IR-1","2026-02-02","","Level 1","0","Submitted",""],)"
                          R"(["IR-2","2026-02-02","A","Level 1","12.5","Approved","2026-02-04"],)"
                          R"j(["IR-3","2026-02-03","GONE (deleted)","Level 1","1","Rejected",""]])j");
  EXPECT_TRUE(irs["total"].is_null());

  const Json sheets = block(report("sheets"), 0);
  EXPECT_EQ(sheets["columns"][0].dump(), R"({"label":"Sheet no.","kind":"text"})");
  EXPECT_EQ(rows_of(sheets), R"([["S-1","2026-01-20","L","Roof","1.2","Approved"],)"
                             R"j(["S-2","2026-01-21","GONE (deleted)","Roof","3","Draft"]])j");
  EXPECT_TRUE(sheets["total"].is_null());
}

TEST_F(MeasureReports, ExpensesLeaveOutOnlyTheRejected) {
  const Json t = block(report("expenses"), 0);
  EXPECT_EQ(t["columns"].back().dump(), R"({"label":"Actual","kind":"money"})");
  // A category shows its name and a status its label.
  EXPECT_EQ(rows_of(t), R"([["2026-01-05","Plant","Crane draft","Lift Co","INV-draft","Draft","10.50"],)"
                        R"(["2026-01-06","Plant","Crane approved","Lift Co","INV-approved","Approved","100.00"],)"
                        R"(["2026-01-07","Plant","Crane paid","Lift Co","INV-paid","Paid","1000.00"]])");
  EXPECT_EQ(t["total"].dump(), R"(["Total","","","","","","1110.50"])");
  // With every expense rejected the total is null, not a row reading 0.00.
  exec("UPDATE expenses SET status = 'rejected'");
  const Json none = block(report("expenses"), 0);
  EXPECT_EQ(none["rows"].size(), 0u);
  EXPECT_TRUE(none["total"].is_null());
}

TEST_F(MeasureReports, SubcontractSummaryAndStatements) {
  // SC-002 is added first, yet SC-001 must lead both reports.
  const int32_t sc = add_subcontract("SC-002", "Beta Civils", "12000");
  add_sc_cert(sc, 1, "certified", "4");
  add_sc_cert(sc, 2, "draft", "6");
  add_subcontract("SC-001", "Acme", "1000");

  const Json summary = block(report("subcontracts"), 0);
  EXPECT_EQ(summary["columns"].size(), 9u);
  ASSERT_EQ(summary["rows"].size(), 2u);
  EXPECT_EQ(summary["rows"][0].dump(), R"(["SC-001","Acme","Civils","Active","1000.00","0.00","0.00","0.00",""])");
  const Json second = summary["rows"][1];
  EXPECT_EQ(second[0], "SC-002");
  // The last column names the latest certificate even though it is only a draft; the subcontract
  // without certificates has an empty text there.
  EXPECT_EQ(second[8], "No. 2 · Draft");
  // 12,000.00 + 1,000.00. The certificate column has nothing to add up and stays empty in the
  // total row.
  EXPECT_EQ(summary["total"][4], "13000.00");
  EXPECT_EQ(summary["total"][8], "");

  const Json doc = report("sc_statements");
  // Each subcontract takes three blocks, a heading, its pairs and its certificates, so the second
  // one starts at block 3.
  ASSERT_EQ(doc["blocks"].size(), 6u);
  EXPECT_EQ(block(doc, 0).dump(), R"j({"type":"heading","text":"SC-001 — Acme (Civils)"})j");
  // Amounts in pairs are ready text with a thousands separator, while table cells hold the plain
  // number, such as 1000.00.
  EXPECT_EQ(block(doc, 1)["pairs"].dump(), R"([["Value","1,000.00"],["Retention held","0.00"]])");
  // A subcontract without certificates: an empty table, no total.
  EXPECT_EQ(block(doc, 2)["rows"].size(), 0u);
  EXPECT_TRUE(block(doc, 2)["total"].is_null());
  EXPECT_EQ(block(doc, 3)["text"], "SC-002 — Beta Civils (Civils)");
  EXPECT_EQ(block(doc, 4)["pairs"][0].dump(), R"(["Value","12,000.00"])");
  const Json certs = block(doc, 5);
  EXPECT_EQ(certs["columns"][0].dump(), R"({"label":"No.","kind":"text"})");
  // The gross and retention columns are cumulative. The second certificate is worth 300 - 30 = 270
  // to date, less the 180 of the first, which leaves 90. The two add up to the 270.00 in the total
  // row.
  EXPECT_EQ(rows_of(certs),
            R"([["1","2026-01-31","Certified","200.00","20.00","0.00","180.00","0.00","180.00","0.00"],)"
            R"(["2","2026-01-31","Draft","300.00","30.00","0.00","90.00","0.00","90.00","0.00"]])");
  // Cumulative columns are not summed; the certificate's own ones are.
  EXPECT_EQ(certs["total"].dump(), R"(["Total","","","","","","270.00","0.00","270.00","0.00"])");
}

TEST_F(MeasureReports, EmptyProjectGivesEmptyTablesAndNoStatements) {
  // The fixture's own project already holds records, so a second project is made and its id passed
  // to build.
  const int32_t empty = create_project("V-7");
  for (const char* key : {"irs", "sheets", "expenses", "subcontracts"}) {
    const Json doc = build(key, JsonIn::object(), empty).value;
    ASSERT_EQ(doc["blocks"].size(), 1u) << key;
    // An empty table keeps its column headings.
    EXPECT_FALSE(block(doc, 0)["columns"].empty()) << key;
    EXPECT_EQ(block(doc, 0)["rows"].size(), 0u) << key;
    EXPECT_TRUE(block(doc, 0)["total"].is_null()) << key;
  }
  // The statements report is built from subcontracts, so without any it has no blocks at all
  // rather than one empty table.
  EXPECT_EQ(build("sc_statements", JsonIn::object(), empty).value["blocks"].size(), 0u);
}

TEST_F(MeasureReports, ReadersOfMeasurementWithoutTheBoqAreRefusedItemReferences) {
  sign_in_reader("measurer", {"measurement", "expenses"});
  // The refusal covers the whole report; the item column is not merely left blank.
  for (const char* key : {"irs", "sheets"}) EXPECT_EQ(message_of(build(key)), "You do not have permission to do this.");
  // Expenses need no item reference, so the same user gets them. This shows that the refusals
  // above come from the missing BoQ access.
  EXPECT_TRUE(is_ok(build("expenses")));
}

}  // namespace
}  // namespace corvane::testing
