// The change reports exactly as built through build_report: the variation
// register with its two status totals, the line detail, the sums statement,
// the milestone schedule and the engineering stages, and the loaders' own
// refusal of a malformed cut-off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/commercial_reports_fixture.h"

namespace corvane::testing {
namespace {

// Builds each change report from the records of the shared fixture, which already holds VO-01 to
// VO-03, and compares the resulting blocks with exact text. Tests add the few records their case
// needs before calling the report, since the document is a snapshot of what is stored at that
// moment. Amounts appear in two forms: plain in table cells, such as 1374.50, and with a thousands
// separator in field pairs, such as 1,534.50.
class ChangeReports : public CommercialReportsFixture {};

TEST_F(ChangeReports, RegisterListsEveryVariationAndTotalsOnlyApprovedAndPending) {
  // One more approved variation and a rejected one make the two kinds of total differ. The column
  // gives 300 - 200 + 0 + 1234.50 + 40 = 1374.50, while the approved field gives 300 + 1234.50 =
  // 1534.50.
  const int32_t big = add_variation("VO-04", "Canopy", "2026-05-01", "approved", "2026-05-02");
  add_vo_line(big, "add", std::nullopt, "Canopy", "1", "1234.5");
  const int32_t rejected = add_variation("VO-05", "Fence", "2026-05-03", "rejected");
  add_vo_line(rejected, "add", std::nullopt, "Fence", "1", "40");
  const Json doc = report("vo_register");
  EXPECT_TRUE(doc["landscape"].get<bool>());
  ASSERT_EQ(doc["blocks"].size(), 2u);
  const Json t = block(doc, 0);
  EXPECT_EQ(t["columns"].dump(),
            R"([{"label":"Ref.","kind":"text"},{"label":"Title","kind":"text"},{"label":"Date","kind":"date"},)"
            R"({"label":"Status","kind":"text"},{"label":"Approved date","kind":"date"},)"
            R"j({"label":"Age (days)","kind":"number"},{"label":"Lines","kind":"number"},)j"
            R"({"label":"Amount","kind":"money"}])");
  // Only the pending variation shows an age: from 2026-03-01 to 2026-06-30 is 121 days. Approved,
  // draft and rejected ones leave the cell blank.
  EXPECT_EQ(rows_of(t), R"([["VO-01","Extra drainage","2026-02-01","Approved","2026-02-20","","1","300.00"],)"
                        R"(["VO-02","Omit paving","2026-03-01","Pending","","121","1","-200.00"],)"
                        R"(["VO-03","New gate","2026-04-01","Draft","","","0","0.00"],)"
                        R"(["VO-04","Canopy","2026-05-01","Approved","2026-05-02","","1","1234.50"],)"
                        R"(["VO-05","Fence","2026-05-03","Rejected","","","1","40.00"]])");
  // The column total counts every status; the fields only their own.
  EXPECT_EQ(t["total"].dump(), R"(["Total","","","","","","","1374.50"])");
  EXPECT_EQ(block(doc, 1).dump(),
            R"({"type":"fields","pairs":[["Approved total","1,534.50"],["Pending total","-200.00"]]})");
}

TEST_F(ChangeReports, RegisterOfAProjectWithoutVariations) {
  const Json doc = build("vo_register", JsonIn::object(), create_project("V-9")).value;
  ASSERT_EQ(doc["blocks"].size(), 2u);
  EXPECT_EQ(block(doc, 0)["rows"].size(), 0u);
  // With no rows the table has no total line at all, yet the two status fields still print as
  // 0.00.
  EXPECT_TRUE(block(doc, 0)["total"].is_null());
  EXPECT_EQ(block(doc, 1)["pairs"].dump(), R"([["Approved total","0.00"],["Pending total","0.00"]])");
  // The detail report gives two blocks to each variation, so a project without any yields an empty
  // list rather than an empty table.
  EXPECT_EQ(build("vo_detail", JsonIn::object(), create_project("V-8")).value["blocks"].size(), 0u);
}

TEST_F(ChangeReports, ArabicRegisterTranslatesLabelsButNotValues) {
  const Json doc = report("vo_register", {{"lang", "ar"}});
  EXPECT_EQ(doc["lang"], "ar");
  EXPECT_EQ(doc["title"], "سجل أوامر التغيير");
  const Json t = block(doc, 0);
  std::vector<std::string> labels;
  for (const auto& c : t["columns"]) labels.push_back(c["label"].get<std::string>());
  EXPECT_EQ(labels, (std::vector<std::string>{"المرجع", "العنوان", "التاريخ", "الحالة", "تاريخ الاعتماد",
                                              "العمر (أيام)", "البنود", "المبلغ"}));
  EXPECT_EQ(t["rows"][0][0], "VO-01");
  // The status is a value and stays in English, while the column labels, the word for the total
  // and the field labels are translated.
  EXPECT_EQ(t["rows"][0][3], "Approved");
  EXPECT_EQ(t["total"][0], "الإجمالي");
  EXPECT_EQ(block(doc, 1)["pairs"].dump(), R"([["إجمالي المعتمد","300.00"],["إجمالي قيد الاعتماد","-200.00"]])");
}

TEST_F(ChangeReports, DetailGivesEachVariationItsHeadingAndLines) {
  const Json doc = report("vo_detail");
  // Three variations with a heading and a table each make six blocks, so headings sit at even
  // indexes and tables at odd ones.
  ASSERT_EQ(doc["blocks"].size(), 6u);
  EXPECT_EQ(block(doc, 0).dump(), R"j({"type":"heading","text":"VO-01 — Extra drainage (Approved)"})j");
  const Json first = block(doc, 1);
  EXPECT_EQ(first["columns"].dump(),
            R"([{"label":"Type","kind":"text"},{"label":"Item","kind":"text"},{"label":"Description","kind":"text"},)"
            R"({"label":"Unit","kind":"text"},{"label":"Qty","kind":"number"},{"label":"Rate","kind":"number"},)"
            R"({"label":"Amount","kind":"money"}])");
  EXPECT_EQ(rows_of(first), R"([["Add","","Drain","m","3","100.00","300.00"]])");
  EXPECT_EQ(first["total"].dump(), R"(["Total","","","","","","300.00"])");
  EXPECT_EQ(block(doc, 2)["text"], "VO-02 — Omit paving (Pending)");
  // The omitted quantity prints as a positive 2; the minus sign appears in the amount alone.
  EXPECT_EQ(rows_of(block(doc, 3)), R"([["Omit","A","Paving","m","2","100.00","-200.00"]])");
  // A variation without lines keeps its heading and an empty table.
  EXPECT_EQ(block(doc, 4)["text"], "VO-03 — New gate (Draft)");
  EXPECT_EQ(block(doc, 5)["rows"].size(), 0u);
  EXPECT_TRUE(block(doc, 5)["total"].is_null());
}

TEST_F(ChangeReports, SumsStatementShowsKindAndCheckFlag) {
  // This call gives no kind, only a description that opens with "Prime cost sum", and the row is
  // expected to print as PC.
  add_item({.bill = bill3, .ref = "Q", .qty = "1", .rate = "800", .sort = 1, .description = "Prime cost sum: lifts"});
  const Json t = block(report("ps_statement"), 0);
  EXPECT_EQ(t["columns"].back().dump(), R"({"label":"","kind":"text"})");
  // The difference is the sixth figure less the fifth: 1000 - 2000 = -1000 for P and 0 - 800 =
  // -800 for Q. The flag column has no label, and its total cell stays blank.
  EXPECT_EQ(rows_of(t), R"([["P","Item P","PS","2000.00","0.00","2000.00","1000.00","-1000.00","check"],)"
                        R"(["Q","Prime cost sum: lifts","PC","800.00","0.00","800.00","0.00","-800.00",""]])");
  EXPECT_EQ(t["total"].dump(), R"(["Total","","","2800.00","0.00","2800.00","1000.00","-1800.00",""])");
}

TEST_F(ChangeReports, MilestonesJoinEvidenceWithoutStraySpaces) {
  struct Stored {
    const char* no;
    const char* planned;
    const char* evidence;
    const char* evidence_ref;
  };
  // The four rows cover evidence alone, reference alone, neither, and both with outer spaces. "
  // Letter" with "L-1 " must join as "Letter L-1", so the parts are trimmed and a single space
  // stands between them only when both have text.
  for (const Stored& m : {Stored{"M1", "2026-01-10", "Photo", ""}, Stored{"M2", "2026-01-20", "", "REF-9"},
                          Stored{"M3", "2026-01-30", "", ""}, Stored{"M4", "2026-02-10", " Letter", "L-1 "}}) {
    // The number is bound once as ?3 and used twice, which makes the description of M1 "Stage M1".
    insert(
        "INSERT INTO milestones (uuid, project_id, no, description, planned_date, evidence, evidence_ref, created_at, "
        "updated_at) VALUES (?1, ?2, ?3, 'Stage ' || ?3, ?4, ?5, ?6, 'x', 'x')",
        new_ulid(), project, m.no, m.planned, m.evidence, m.evidence_ref);
  }
  const Json t = block(report("milestones"), 0);
  std::vector<std::string> evidence;
  for (const auto& r : t["rows"]) evidence.push_back(r[4].get<std::string>());
  EXPECT_EQ(evidence, (std::vector<std::string>{"Photo", "REF-9", "", "Letter L-1"}));
  EXPECT_EQ(t["rows"][0].dump(), R"(["M1","Stage M1","2026-01-10","","Photo",""])");
}

TEST_F(ChangeReports, EngineeringShowsFeeCutoffAndStageTotals) {
  insert("INSERT INTO eng_settings (project_id, fee_c) VALUES (?1, ?2)", project, cents("120000"));
  // The shares add up to 100, so the stage amounts add back to the whole fee. Both stages are
  // stored with sort 0, and Design is still expected first.
  for (const auto& [name, share] : {std::pair{"Design", "40"}, std::pair{"Supervision", "60"}}) {
    insert(
        "INSERT INTO eng_stages (uuid, project_id, name, share_pct_s, sort, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, 0, 'x', 'x')",
        new_ulid(), project, name, scaled(share));
  }
  const Json doc = report("engineering");
  EXPECT_EQ(block(doc, 0).dump(), R"({"type":"fields","pairs":[["Fee","120,000.00"],["Cut-off","2026-06-30"]]})");
  const Json t = block(doc, 1);
  EXPECT_EQ(t["columns"][1].dump(), R"({"label":"Share %","kind":"pct"})");
  ASSERT_EQ(t["rows"].size(), 2u);
  // 40 % of 120,000 is 48,000.
  EXPECT_EQ(t["rows"][0][2], "48000.00");
  EXPECT_EQ(t["total"].dump(), R"(["Total","","120000.00","","0.00"])");
  // A cut-off passed as a parameter replaces the default of 2026-06-30 seen above.
  EXPECT_EQ(block(report("engineering", {{"cutoff", "2026-03-31"}}), 0)["pairs"][1][1], "2026-03-31");
}

TEST_F(ChangeReports, MalformedCutoffFailsTheReportsThatTakeOne) {
  for (const char* key : {"ps_statement", "engineering"}) {
    // The first text has the right shape but names a day that February does not have; the second
    // is a real day in the wrong format. Both must give the same message.
    for (const char* cutoff : {"2025-02-30", "31/01/2026"}) {
      EXPECT_EQ(message_of(build(key, {{"cutoff", cutoff}})), "Cut-off must be a date (YYYY-MM-DD).")
          << key << " " << cutoff;
    }
  }
}

TEST_F(ChangeReports, EachReportNeedsItsOwnWindow) {
  // The boq window alone opens none of these, not even ps_statement, whose rows come from bill
  // items.
  sign_in_reader("boqonly", {"boq"});
  for (const char* key : {"vo_register", "vo_detail", "ps_statement", "milestones", "engineering"})
    EXPECT_EQ(message_of(build(key)), "You do not have permission to do this.") << key;
}

}  // namespace
}  // namespace corvane::testing
