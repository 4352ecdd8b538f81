// Cell links read from OOXML parts: references, relationships and the
// hyperlink elements of each sheet, with everything that may be missing.
#include "import/workbook_links.h"

#include <gtest/gtest.h>

#include "support/spreadsheet_fixtures.h"

namespace corvane {
namespace {

using testing::ScratchDir;

TEST(ParseCellRef, A1ReferencesOnly) {
  struct Case {
    const char* text;
    std::optional<CellPosition> pos;
  };
  for (const Case& c :
       {Case{"A1", CellPosition{0, 0}}, Case{"$C$12", CellPosition{11, 2}}, Case{"ab3", CellPosition{2, 27}},
        Case{"A+5", CellPosition{4, 0}}, Case{"XFD1048576", CellPosition{1048575, 16383}},
        Case{"A01", CellPosition{0, 0}}, Case{"A0", std::nullopt}, Case{"12", std::nullopt}, Case{"A", std::nullopt},
        Case{"A1B", std::nullopt}, Case{"A-1", std::nullopt}, Case{"", std::nullopt}, Case{"A+", std::nullopt},
        Case{"A4294967296", std::nullopt}, Case{"A4294967295", CellPosition{4294967294u, 0}},
        Case{"ZZZZZZZZ1", std::nullopt}}) {
    EXPECT_EQ(parse_cell_ref(c.text), c.pos) << c.text;
  }
}

TEST(ReadRelationships, IdsToTargetsWithEntitiesAndBrokenTails) {
  Relationships rels = read_relationships(
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"r1\" Target=\"first\"/>"
      "<Relationship Id=\"r1\" Target=\"a?x=1&amp;y=&#50;\" TargetMode=\"External\"/>"
      "<pr:Relationship xmlns:pr=\"urn:x\" Id=\"r2\" Target=\"prefixed\"/>"
      "<Relationship Id=\"r3\" Target=\"bad&bogus;\"/>"
      "<Relationship id=\"r4\" target=\"lower case\"/>"
      "<Relationship Id=\"r5\"/>"
      "<Relationship Id=\"r6\" Target=\"before the break\"/><oops");
  EXPECT_EQ(rels, (Relationships{{"r1", "a?x=1&y=2"}, {"r2", "prefixed"}, {"r3", ""}, {"r6", "before the break"}}));
  EXPECT_TRUE(read_relationships("").empty());
}

TEST(ReadXlsxHyperlinks, LinksBySheetAndCell) {
  ScratchDir dir;
  const auto file = dir / "links.xlsx";
  const std::string rel_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  testing::XlsxSheet first{
      "Bill 1", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>",
      "<hyperlinks><hyperlink ref=\"B2:C4\" r:id=\"rId1\"/><hyperlink ref=\"A1\" location=\"Summary!A1\"/>"
      "<hyperlink ref=\"D5\" r:id=\"rIdMissing\" location=\"Other!B2\"/><hyperlink ref=\"E6\" r:id=\"rId2\"/>"
      "<hyperlink ref=\"E6\" r:id=\"rId3\"/><hyperlink ref=\"zz\" location=\"x\"/>"
      "<hyperlink location=\"no ref\"/><hyperlink ref=\"F7\" r:id=\"rIdMissing\"/></hyperlinks>",
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"" +
          rel_ns +
          "/hyperlink\" Target=\"https://example.com/a?x=1&amp;y=2\" TargetMode=\"External\"/>"
          "<Relationship Id=\"rId2\" Type=\"" +
          rel_ns +
          "/hyperlink\" Target=\"D-100.pdf\" TargetMode=\"External\"/>"
          "<Relationship Id=\"rId3\" Type=\"" +
          rel_ns +
          "/hyperlink\" Target=\"D-101.pdf\" TargetMode=\"External\"/>"
          "</Relationships>"};
  testing::XlsxSheet plain{"No links", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"};
  testing::XlsxSheet lost{"Lost", ""};
  auto members = testing::xlsx_members({first, plain, lost});
  std::erase_if(members, [](const auto& m) { return m.first == "xl/worksheets/sheet3.xml"; });
  testing::write_zip(file, members);

  WorkbookLinks links = read_xlsx_hyperlinks(file);
  ASSERT_EQ(links.size(), 2u);  // the sheet whose part is missing has no entry
  EXPECT_EQ(links["Bill 1"], (SheetLinks{{{1, 1}, "https://example.com/a?x=1&y=2"},
                                         {{0, 0}, "Summary!A1"},
                                         {{4, 3}, "Other!B2"},
                                         {{5, 4}, "D-101.pdf"}}));
  EXPECT_TRUE(links["No links"].empty());
}

TEST(ReadXlsxHyperlinks, AnythingUnreadableGivesNoLinks) {
  ScratchDir dir;
  testing::write_bytes(dir / "garbage.xlsx", "not a zip");
  EXPECT_TRUE(read_xlsx_hyperlinks(dir / "garbage.xlsx").empty());
  EXPECT_TRUE(read_xlsx_hyperlinks(dir / "missing.xlsx").empty());

  auto members = testing::xlsx_members({{"S", "", "<hyperlinks><hyperlink ref=\"A1\" location=\"x\"/></hyperlinks>"}});
  auto without_rels = members;
  std::erase_if(without_rels, [](const auto& m) { return m.first == "xl/_rels/workbook.xml.rels"; });
  testing::write_zip(dir / "norels.xlsx", without_rels);
  EXPECT_TRUE(read_xlsx_hyperlinks(dir / "norels.xlsx").empty());

  // Part of the workbook is not UTF-8: it counts as absent.
  auto latin1 = members;
  for (auto& [name, text] : latin1) {
    if (name == "xl/workbook.xml") text += "\xE9";
  }
  testing::write_zip(dir / "latin1.xlsx", latin1);
  EXPECT_TRUE(read_xlsx_hyperlinks(dir / "latin1.xlsx").empty());

  testing::write_zip(dir / "ok.xlsx", members);
  EXPECT_EQ(read_xlsx_hyperlinks(dir / "ok.xlsx")["S"], (SheetLinks{{{0, 0}, "x"}}));
}

}  // namespace
}  // namespace corvane
