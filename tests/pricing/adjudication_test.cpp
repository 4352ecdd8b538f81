// The adjudication workbook read back with the product's own reader: live
// formulas with the estimate's figures cached, the Total row, the export log.
#include <gtest/gtest.h>

#include "import/workbook_reader.h"
#include "support/pricing_fixture.h"
#include "support/spreadsheet_fixtures.h"

namespace corvane::testing {
namespace {

class AdjudicationTest : public PricingFixture {
 protected:
  // Hands back the whole reply, failed or not, so a test can check a refusal as well as a success.
  Envelope export_to(const std::filesystem::path& path) {
    return call("export_adjudication", {{"projectId", project}, {"path", path.string()}});
  }
  // The checks are EXPECT because gtest's ASSERT macros return without a value, which does not
  // compile in a function that returns data.
  SheetData read_back(const std::filesystem::path& path) {
    auto reader = WorkbookReader::open(path);
    EXPECT_TRUE(reader.ok());
    EXPECT_EQ(reader->sheet_names(), std::vector<std::string>{"Adjudication"});
    auto sheet = reader->read_sheet(0);
    EXPECT_TRUE(sheet.ok());
    return std::move(sheet).value();
  }
  // "formula=cached" for a formula cell, the number or text otherwise.
  static std::string cell(const SheetData& s, uint32_t row, uint32_t col) {
    // Rows and columns count from 0 here but from 1 in the formulas, so row 2, column 5 is the
    // cell that formulas call F3.
    const CellValue& v = s.values.at(row, col);
    // Numbers pass through a normalized Decimal so that the expected text carries no trailing
    // zeros, as in "115.5".
    std::string shown = v.kind == CellKind::Text    ? v.text
                        : v.kind == CellKind::Empty ? ""
                        : v.kind == CellKind::Int   ? std::to_string(v.integer)
                                                    : Decimal::from_double(v.number)->normalize().to_string();
    // The formula grid has an origin of its own.
    if (const std::string* f = s.formulas.at_sheet(row, col)) return *f + "=" + shown;
    return shown;
  }
  // Columns A to J, one for each heading. An empty cell still gives an empty string, so an
  // expected row must list ten entries.
  static std::vector<std::string> row_of(const SheetData& s, uint32_t row) {
    std::vector<std::string> out;
    for (uint32_t c = 0; c < 10; ++c) out.push_back(cell(s, row, c));
    return out;
  }
  ScratchDir dir;
};

TEST_F(AdjudicationTest, FormulasCarryTheEstimatesFiguresAsCachedResults) {
  exec("UPDATE projects SET name = 'Tower' WHERE id = " + std::to_string(project));
  add_priced_bill("B1", "1000", 0);
  const int32_t b2 = add_priced_bill("B2", "2500", 1);
  ASSERT_TRUE(is_ok(save_tender("10", "5", "10")));
  // Overrides the risk alone. For this bill 2.5% of 2750 is 68.75, and 10% of 2818.75 is 281.875,
  // which is cached as 281.88.
  ASSERT_TRUE(is_ok(save_markup(b2, std::nullopt, "2.5", std::nullopt)));
  const auto path = dir / "adjudication.xlsx";
  auto r = export_to(path);
  ASSERT_TRUE(is_ok(r)) << message_of(r);

  const SheetData s = read_back(path);
  EXPECT_EQ(cell(s, 0, 0), "T-1 — Tower — tender adjudication");
  EXPECT_EQ(row_of(s, 1), (std::vector<std::string>{"Bill", "Direct cost", "Overheads %", "Risk %", "Profit %",
                                                    "Overheads", "Risk", "Profit", "Tender", "Margin %"}));
  // Each percentage applies to the cost plus the amounts before it: 10% of 1000 is 100, 5% of 1100
  // is 55, 10% of 1155 is 115.5. The tender is then 1270.5 and the margin 115.5 / 1270.5, or
  // 9.09%.
  EXPECT_EQ(row_of(s, 2), (std::vector<std::string>{"B1 Bill B1", "1000", "10", "5", "10", "ROUND(B3*C3/100,2)=100",
                                                    "ROUND((B3+F3)*D3/100,2)=55", "ROUND((B3+F3+G3)*E3/100,2)=115.5",
                                                    "B3+F3+G3+H3=1270.5", "IF(I3=0,0,ROUND(H3/I3*100,2))=9.09"}));
  // Bill 2 shows its own risk and the project's other two.
  EXPECT_EQ(row_of(s, 3),
            (std::vector<std::string>{"B2 Bill B2", "2500", "10", "2.5", "10", "ROUND(B4*C4/100,2)=250",
                                      "ROUND((B4+F4)*D4/100,2)=68.75", "ROUND((B4+F4+G4)*E4/100,2)=281.88",
                                      "B4+F4+G4+H4=3100.63", "IF(I4=0,0,ROUND(H4/I4*100,2))=9.09"}));
  // The totals add bill figures that are already rounded: 115.5 + 281.88 = 397.38. The three
  // percentage cells stay empty, and the margin is worked out again from the totals, 397.38 /
  // 4371.13.
  EXPECT_EQ(row_of(s, 4), (std::vector<std::string>{"Total", "SUM(B3:B4)=3500", "", "", "", "SUM(F3:F4)=350",
                                                    "SUM(G3:G4)=123.75", "SUM(H3:H4)=397.38", "SUM(I3:I4)=4371.13",
                                                    "IF(I5=0,0,ROUND(H5/I5*100,2))=9.09"}));
  // Title, headings, two bills and the Total row, with nothing below them.
  EXPECT_EQ(s.values.height(), 5u);

  // A second export replaces the file and logs again.
  ASSERT_TRUE(is_ok(export_to(path)));
  EXPECT_EQ(count("SELECT COUNT(*) FROM exports WHERE type = 'tender' AND file = ?1", path.string()), 2);
}

// Without bills the Total row is left out too, so two rows remain.
TEST_F(AdjudicationTest, NoBillsGiveHeadingsOnlyAndAnUnwritablePathLogsNothing) {
  const auto path = dir / "empty.xlsx";
  ASSERT_TRUE(is_ok(export_to(path)));
  EXPECT_EQ(read_back(path).values.height(), 2u);

  auto r = export_to(dir / "missing" / "x.xlsx");
  EXPECT_EQ(kind_of(r), "database");
  EXPECT_TRUE(message_of(r).starts_with("Could not write the workbook: ")) << message_of(r);
  // The one row belongs to the first export: the failed one added none.
  EXPECT_EQ(count("SELECT COUNT(*) FROM exports"), 1);
}

}  // namespace
}  // namespace corvane::testing
