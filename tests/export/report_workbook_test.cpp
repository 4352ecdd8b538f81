// Any report as a workbook, read back by an independent reader: title lines,
// block layout, cells as numbers or texts by their column's kind, and totals
// as SUM formulas only where they equal their column.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/report_workbook.h"
#include "support/workspace_fixture.h"
#include "support/xlsx_package.h"

namespace corvane::testing {
namespace {

ReportDoc sample_doc() {
  ReportDoc d;
  d.title = "Cost / value";
  d.subtitle = "No. 2";
  d.project = "P1 — Tower";
  d.currency = "SAR";
  d.date = "2026-03-31";
  return d;
}

class ReportWorkbook : public ::testing::Test {
 protected:
  XlsxPackage written(const ReportDoc& d) {
    const auto path = dir.path / "r.xlsx";
    auto r = write_report_workbook(d, path);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
    return XlsxPackage(path);
  }
  TempDir dir;
};

TEST_F(ReportWorkbook, ADocumentWithoutBlocksHasItsThreeTitleLines) {
  const XlsxPackage x = written(sample_doc());
  ASSERT_EQ(x.sheet_names(), std::vector<std::string>{"Cost - value"});
  EXPECT_EQ(x.text("Cost - value", "A1"), "Cost / value — P1 — Tower");
  EXPECT_EQ(x.text("Cost - value", "A2"), "No. 2");
  EXPECT_EQ(x.text("Cost - value", "A3"), "2026-03-31  SAR");
  EXPECT_FALSE(x.cell("Cost - value", "A5"));
}

TEST_F(ReportWorkbook, CellsFollowTheirColumnKind) {
  ReportDoc d = sample_doc();
  d.title = "T";
  d.blocks.push_back(ReportHeading{"Head\x01ing"});
  // An amount as a field prints it is stored as a number; a date is not.
  d.blocks.push_back(ReportFields{{{"Cut\x02off", "2026-01-31"}, {"Contract sum", "1,234,567.50"}}});
  ReportTable t = make_report_table(
      {{"Item", ReportColKind::Text},
       {"Amount", ReportColKind::Money},
       {"Pct", ReportColKind::Pct},
       {"Date", ReportColKind::Date},
       {"Qty", ReportColKind::Number}},
      {{"A", "1234.5", "12.5", "2025-01-31", "2"}, {"B", "1,234.50", "", "x", "3", "99"}, {"C", "", "1e1", "", " 4 "}});
  t.strong = {0};
  t.total = std::vector<std::string>{"Total\x03", "1000", "-14.3", "", "9", "5"};
  d.blocks.push_back(t);
  const XlsxPackage x = written(d);
  struct Case {
    const char* ref;
    const char* type;  // "n" for a number
    const char* value;
    const char* formula;
  };
  // Heading in row 5, the fields in rows 6 and 7, a blank row, labels in row 9.
  const std::vector<Case> cases = {
      {"A5", "s", "Heading", ""},
      {"A6", "s", "Cutoff", ""},
      {"B6", "s", "2026-01-31", ""},
      {"B7", "n", "1234567.5", ""},
      {"A9", "s", "Item", ""},
      {"B10", "n", "1234.5", ""},
      {"C10", "n", "12.5", ""},
      {"D10", "s", "2025-01-31", ""},
      {"B11", "s", "1,234.50", ""},  // separators do not read as a number in a cell
      {"F11", "s", "99", ""},        // beyond the last column: text
      {"B12", "s", "", ""},          // empty money stays empty, never zero
      {"C12", "n", "10", ""},        // scientific notation reads
      {"E12", "n", "4", ""},
      {"A13", "s", "Total", ""},
      {"B13", "n", "1000", ""},   // differs from the column: a plain number
      {"C13", "n", "-14.3", ""},  // a total's percentage is a number like the body's, no sum
      {"E13", "n", "9", "SUM(E10:E12)"},
      {"F13", "s", "5", ""},
  };
  for (const auto& c : cases) {
    auto cell = x.cell("T", c.ref);
    ASSERT_TRUE(cell) << c.ref;
    // A number has no type or "n" and a value; a blank cell has neither.
    const bool number = (cell->type.empty() || cell->type == "n") && !cell->value.empty();
    EXPECT_EQ(number ? "n" : "s", std::string(c.type)) << c.ref;
    EXPECT_EQ(cell->value, c.value) << c.ref;
    EXPECT_EQ(cell->formula, c.formula) << c.ref;
  }
  EXPECT_EQ(x.style("T", "B7").number_format, "#,##0.00");
  EXPECT_EQ(x.style("T", "B10").number_format, "#,##0.00");
  EXPECT_EQ(x.style("T", "C10").number_format, "#,##0.0000");
  EXPECT_EQ(x.style("T", "C13").number_format, "#,##0.0000");
  EXPECT_FALSE(x.style("T", "A10").bold);  // strong rows are not bold here
  EXPECT_TRUE(x.style("T", "E13").bold);
  EXPECT_TRUE(x.style("T", "C13").bold);
}

TEST_F(ReportWorkbook, ATotalEqualToItsColumnIsASum) {
  ReportDoc d = sample_doc();
  d.title = "T";
  d.blocks.push_back(make_report_table({{"Item", ReportColKind::Text}, {"Amount", ReportColKind::Money}},
                                       {{"a", "10.25"}, {"b", "0.25"}}));
  std::get<ReportTable>(d.blocks.back()).total = std::vector<std::string>{"Total", "10.50"};
  d.blocks.push_back(make_report_table({{"Item", ReportColKind::Text}, {"Amount", ReportColKind::Money}}, {}));
  std::get<ReportTable>(d.blocks.back()).total = std::vector<std::string>{"Total", "0"};
  const XlsxPackage x = written(d);
  EXPECT_EQ(x.cell("T", "B8")->formula, "SUM(B6:B7)");
  EXPECT_EQ(x.cell("T", "B8")->value, "10.5");
  // The next table after one blank row: labels, no body, its total as a number.
  EXPECT_EQ(x.text("T", "A10"), "Item");
  EXPECT_EQ(x.cell("T", "B11")->formula, "");
  EXPECT_EQ(x.cell("T", "B11")->value, "0");
}

TEST_F(ReportWorkbook, AFailedWriteLeavesNothing) {
  auto r = write_report_workbook(sample_doc(), dir.path / "missing" / "r.xlsx");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message.rfind("Could not write the workbook: ", 0), 0u) << r.error().message;
}

}  // namespace
}  // namespace corvane::testing
