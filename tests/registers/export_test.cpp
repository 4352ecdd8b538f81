// export_register: the workbook read back (title, headings, formulas over the
// row's cells with the view's figures cached, SUM totals) and its log row.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/registers_fixture.h"
#include "support/xlsx_package.h"
#include "support/xml_parts.h"

namespace corvane::testing {
namespace {

// Exports a register through the command, opens the written workbook again and compares its cells,
// formulas, cached figures and styles. Row 1 is the title, row 2 the headings, data starts at row
// 3 and totals follow after one blank row, so the cell references used here depend on how many
// rows a test adds. Failed exports are checked for what they leave on disk and in the exports
// table.
class RegisterExportTest : public RegistersFixture {
 protected:
  Envelope export_to(const std::string& reg, const std::filesystem::path& path) {
    return call("export_register", {{"projectId", project}, {"register", reg}, {"path", path.string()}});
  }
  // group_concat over no rows gives NULL, which IFNULL turns into 'none', so an empty log can be
  // compared as plain text.
  std::string exports() {
    return scalar("SELECT IFNULL(group_concat(type || '|' || file || '|' || user_id, ';'), 'none') FROM exports");
  }
  std::string formula(const XlsxPackage& p, const std::string& ref) {
    auto c = p.cell("Sheet1", ref);
    return c ? c->formula : "<none>";
  }
};

TEST_F(RegisterExportTest, RiskWorkbook) {
  // The sort values fix the sheet rows: R-001 lands in row 3, R-002 in row 4 and R-003 in row 5.
  add_row({.reg = "risk",
           .data = R"({"type":"Risk","p":"4","i":"4","impact":"100000","prob":"12.5","response":"Insure"})",
           .status = "Open",
           .ref = "R-001",
           .sort = 1});
  add_row({.reg = "risk", .data = R"({"p":"3","impact":"abc"})", .ref = "R-002", .sort = 2});
  add_row({.reg = "risk", .data = R"({"impact":"0.5"})", .ref = "R-003", .sort = 3});
  const auto path = dir.path / "Risk register.xlsx";
  auto r = export_to("risk", path);
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  EXPECT_TRUE(r.value.is_null());

  XlsxPackage p(path);
  EXPECT_EQ(p.sheet_names(), std::vector<std::string>{"Sheet1"});
  EXPECT_EQ(p.text("Sheet1", "A1"), "R-1 — Project — Risk & opportunity");
  const char* headings[] = {"Ref.",    "Type",  "Description",  "Category", "Owner", "P (1-5)",
                            "I (1-5)", "Score", "Impact value", "Prob. %",  "EMV",   "Response / mitigation",
                            "Status"};
  // The headings fill A2 to M2. A column added to the register would shift the letters after it in
  // the checks below.
  for (int c = 0; c < 13; ++c)
    EXPECT_EQ(p.text("Sheet1", std::string(1, static_cast<char>('A' + c)) + "2"), headings[c]);
  EXPECT_EQ(p.text("Sheet1", "A3"), "R-001");
  EXPECT_EQ(p.text("Sheet1", "M3"), "Open");
  EXPECT_EQ(p.text("Sheet1", "L3"), "Insure");
  EXPECT_EQ(p.cell("Sheet1", "F3")->type, "");  // a select that reads as a number is a number
  EXPECT_EQ(formula(p, "H3"), "F3*G3");
  EXPECT_EQ(p.text("Sheet1", "H3"), "16");
  EXPECT_EQ(formula(p, "K3"), "ROUND(I3*J3/100,2)");
  // 100000 × 12.5 / 100, cached as a bare number; in the money columns the two decimals come from
  // the cell's number format.
  EXPECT_EQ(p.text("Sheet1", "K3"), "12500");
  EXPECT_EQ(p.style("Sheet1", "I3").number_format, "#,##0.00");
  // No score without I: no formula; an unreadable amount stays text.
  EXPECT_EQ(formula(p, "H4"), formula(p, "H5"));
  EXPECT_TRUE(formula(p, "H4") == "<none>" || formula(p, "H4").empty());
  EXPECT_EQ(p.text("Sheet1", "I4"), "abc");
  // Row 6 stays empty between the last data row and the total in row 7.
  EXPECT_FALSE(p.cell("Sheet1", "A6").has_value());
  EXPECT_EQ(p.text("Sheet1", "A7"), "Total");
  EXPECT_EQ(formula(p, "I7"), "SUM(I3:I5)");
  // 100000 + 0.5: the text "abc" in I4 adds nothing to the cached figure, just as SUM skips it.
  EXPECT_EQ(p.text("Sheet1", "I7"), "100000.5");
  EXPECT_TRUE(p.style("Sheet1", "I7").bold);
  EXPECT_EQ(formula(p, "K7"), "SUM(K3:K5)");
  EXPECT_EQ(p.text("Sheet1", "K7"), "12500");
  // Score is not a money column, so it gets no total.
  EXPECT_FALSE(p.cell("Sheet1", "H7").has_value());
  EXPECT_EQ(exports(), "register:risk|" + path.string() + "|" + std::to_string(admin_id));
}

TEST_F(RegisterExportTest, TextThatXmlForbidsIsLeftOutAndThePackageParses) {
  // The text goes in by two routes, a value inside the data and the status column. Building the
  // data with dump() escapes the text, so the column still holds valid JSON.
  add_row({.reg = "risk",
           .data = nlohmann::json{{"type", "Risk"}, {"response", kXmlHostileText}}.dump(),
           .status = kXmlHostileText,
           .ref = "R-001",
           .sort = 1});
  const auto path = dir.path / "risk.xlsx";
  auto r = export_to("risk", path);
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  expect_hostile_text_cleaned(path);
}

TEST_F(RegisterExportTest, FormulasOfCommitmentsAndPriceAdjustment) {
  add_row({.reg = "commitments", .data = R"({"committed":"500","invoiced":"650"})"});
  add_row({.reg = "priceadj",
           .data = R"({"value":"1000000","lo":"100","ln":"110","eo":"100","en":"120","mo":"100","mn":"105"})"});
  // The first weight is stored as 0.150 to show that the formula carries the normalised 0.15.
  insert("INSERT INTO register_settings (project_id, register, settings) VALUES (?1, 'priceadj', ?2)", project,
         std::string(R"({"a":"0.150","b":"0.35","c":"0.15","d":"0.35"})"));
  const auto commitments = dir.path / "c.xlsx";
  ASSERT_TRUE(is_ok(export_to("commitments", commitments)));
  XlsxPackage c(commitments);
  EXPECT_EQ(formula(c, "I3"), "F3-G3");
  EXPECT_EQ(c.text("Sheet1", "I3"), "-150");
  EXPECT_EQ(c.style("Sheet1", "I3").number_format, "#,##0.00");

  const auto priceadj = dir.path / "p.xlsx";
  ASSERT_TRUE(is_ok(export_to("priceadj", priceadj)));
  XlsxPackage p(priceadj);
  // With this row's figures that is 0.15 + 0.385 + 0.18 + 0.3675 = 1.0825, and the adjustment
  // follows as 1000000 × 0.0825 = 82500.
  EXPECT_EQ(formula(p, "J3"), "ROUND(0.15+0.35*E3/D3+0.15*G3/F3+0.35*I3/H3,4)");
  EXPECT_EQ(p.text("Sheet1", "J3"), "1.0825");
  EXPECT_EQ(p.style("Sheet1", "J3").number_format, "#,##0.0000");
  EXPECT_EQ(formula(p, "K3"), "ROUND(C3*(J3-1),2)");
  EXPECT_EQ(p.text("Sheet1", "K3"), "82500");
}

TEST_F(RegisterExportTest, EmptyRegisterAndLogRow) {
  const auto path = dir.path / "claims.xlsx";
  ASSERT_TRUE(is_ok(export_to("claims", path)));
  XlsxPackage p(path);
  EXPECT_EQ(p.text("Sheet1", "A1"), "R-1 — Project — Claims & EOT");
  EXPECT_EQ(p.text("Sheet1", "L2"), "Status");
  // An empty register gets no total line either; by the usual layout it would stand in row 4,
  // after a blank row 3.
  EXPECT_FALSE(p.cell("Sheet1", "A3").has_value());
  EXPECT_FALSE(p.cell("Sheet1", "A4").has_value());
  EXPECT_EQ(exports(), "register:claims|" + path.string() + "|" + std::to_string(admin_id));
  // A failed log row does not fail the export.
  exec("DROP TABLE exports");
  // A new file name, so the file found next can only come from this export.
  EXPECT_TRUE(is_ok(export_to("claims", dir.path / "again.xlsx")));
  EXPECT_TRUE(std::filesystem::exists(dir.path / "again.xlsx"));
}

TEST_F(RegisterExportTest, FailuresWriteNothing) {
  const auto path = dir.path / "x.xlsx";
  EXPECT_EQ(message_of(export_to("Risk", path)), "Unknown register.");
  // A folder in the way: the earlier content stays and no temporary file is left.
  std::filesystem::create_directories(path / "inside");
  auto r = export_to("risk", path);
  EXPECT_EQ(kind_of(r), "invalid");
  EXPECT_EQ(message_of(r), "Choose a file, not a folder.");
  EXPECT_TRUE(std::filesystem::is_directory(path / "inside"));
  EXPECT_EQ(
      message_of(export_to("risk", dir.path / "no" / "such" / "x.xlsx")).rfind("Could not write the workbook: ", 0),
      0u);
  size_t leftovers = 0;
  // Each comparison adds 1 for a .tmp entry directly in the folder where the blocked target lies.
  for (const auto& e : std::filesystem::directory_iterator(dir.path)) leftovers += e.path().extension() == ".tmp";
  EXPECT_EQ(leftovers, 0u);
  // None of the three failed exports above may leave a log row.
  EXPECT_EQ(exports(), "none");

  // A reader who is a member may export; a stranger may not, and no file appears.
  sign_in_with_access("reader", "read");
  EXPECT_TRUE(is_ok(export_to("risk", dir.path / "reader.xlsx")));
  // The last argument withholds project membership, without which read access is not enough.
  sign_in_with_access("stranger", "read", "full", false);
  EXPECT_EQ(message_of(export_to("risk", dir.path / "stranger.xlsx")), "You are not a member of this project.");
  EXPECT_FALSE(std::filesystem::exists(dir.path / "stranger.xlsx"));
}

}  // namespace
}  // namespace corvane::testing
