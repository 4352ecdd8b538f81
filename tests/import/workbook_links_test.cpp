// Cell links read from OOXML parts: references, relationships and the
// hyperlink elements of each sheet, with everything that may be missing.
#include "import/workbook_links.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "support/spreadsheet_fixtures.h"

namespace corvane {
namespace {

using testing::ScratchDir;

// Positions are zero-based with the row first, so "$C$12" gives {11, 2}. Column letters count in
// base 26 without a zero digit: "ab3" is 1*26 + 2 = 28, hence column 27, and lower case is
// accepted.
TEST(ParseCellRef, A1ReferencesOnly) {
  struct Case {
    const char* text;
    std::optional<CellPosition> pos;
  };
  // Row 0 is rejected because rows count from 1, while a leading zero or plus sign before the
  // digits is accepted. The last cases pin the overflow edge: row number 4294967295 still parses,
  // although it lies far beyond the sheet's last row 1048576, but one more gives nullopt, as does
  // a column of eight letters.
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
  // The second r1 replaces the first, and its &amp; and &#50; decode to & and 2. An element counts
  // whatever its namespace prefix, but attribute names are case-sensitive, so r4 is dropped, as is
  // r5 for want of a target.
  Relationships rels = read_relationships(
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"r1\" Target=\"first\"/>"
      "<Relationship Id=\"r1\" Target=\"a?x=1&amp;y=&#50;\" TargetMode=\"External\"/>"
      "<pr:Relationship xmlns:pr=\"urn:x\" Id=\"r2\" Target=\"prefixed\"/>"
      "<Relationship Id=\"r3\" Target=\"bad&bogus;\"/>"
      "<Relationship id=\"r4\" target=\"lower case\"/>"
      "<Relationship Id=\"r5\"/>"
      "<Relationship Id=\"r6\" Target=\"before the break\"/><oops");
  // The unknown entity leaves r3 present with an empty target, and r6 survives because it was
  // complete before the malformed tail.
  EXPECT_EQ(rels, (Relationships{{"r1", "a?x=1&y=2"}, {"r2", "prefixed"}, {"r3", ""}, {"r6", "before the break"}}));
  EXPECT_TRUE(read_relationships("").empty());
}

// The links of each sheet of a written workbook, as its reader gives them.
std::vector<SheetLinks> sheet_links(const std::filesystem::path& file) {
  auto reader = WorkbookReader::open(file);
  EXPECT_TRUE(reader) << reader.error().message;
  std::vector<SheetLinks> out;
  // EXPECT_TRUE records a failure but carries on, so this return keeps the loop below from using a
  // reader that did not open.
  if (!reader) return out;
  for (size_t s = 0; s < reader->sheet_names().size(); ++s) {
    auto sheet = reader->read_sheet(s);
    EXPECT_TRUE(sheet) << reader->sheet_names()[s] << ": " << sheet.error().message;
    // A sheet that fails to read still adds an empty entry, which keeps each index in the result
    // equal to its sheet's index.
    out.push_back(sheet ? std::move(sheet->links) : SheetLinks{});
  }
  return out;
}

const std::string kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The target goes into the XML as given, so callers must escape it themselves, writing &amp; for
// an ampersand.
std::string hyperlink_rel(const std::string& id, const std::string& target) {
  return "<Relationship Id=\"" + id + "\" Type=\"" + kRelNs + "/hyperlink\" Target=\"" + target +
         "\" TargetMode=\"External\"/>";
}

TEST(SheetLinks, ReadWithTheCellsBySheetAndCell) {
  ScratchDir dir;
  const auto file = dir / "links.xlsx";
  // A range is filed under its top-left cell, so B2:C4 becomes {1, 1}. D5 falls back to its
  // location when its id has no relationship, whereas F7 has no location and is dropped. The later
  // of the two E6 links wins, and "zz" fails for lack of a row.
  testing::XlsxSheet first{
      "Bill 1", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>",
      "<hyperlinks><hyperlink ref=\"B2:C4\" r:id=\"rId1\"/><hyperlink ref=\"A1\" location=\"Summary!A1\"/>"
      "<hyperlink ref=\"D5\" r:id=\"rIdMissing\" location=\"Other!B2\"/><hyperlink ref=\"E6\" r:id=\"rId2\"/>"
      "<hyperlink ref=\"E6\" r:id=\"rId3\"/><hyperlink ref=\"zz\" location=\"x\"/>"
      "<hyperlink location=\"no ref\"/><hyperlink ref=\"F7\" r:id=\"rIdMissing\"/></hyperlinks>",
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
          hyperlink_rel("rId1", "https://example.com/a?x=1&amp;y=2") + hyperlink_rel("rId2", "D-100.pdf") +
          hyperlink_rel("rId3", "D-101.pdf") + "</Relationships>"};
  testing::XlsxSheet plain{"No links", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"};
  testing::write_zip(file, testing::xlsx_members({first, plain}));

  EXPECT_EQ(sheet_links(file), (std::vector<SheetLinks>{{{{1, 1}, "https://example.com/a?x=1&y=2"},
                                                         {{0, 0}, "Summary!A1"},
                                                         {{4, 3}, "Other!B2"},
                                                         {{5, 4}, "D-101.pdf"}},
                                                        {}}));
}

// A link whose target cannot be read is left out; the sheet's cells and its
// other links are read as ever.
TEST(SheetLinks, UnreadableTargetsAreLeftOut) {
  // A1 points to a place by location and needs no relationship, so it must survive every case
  // below; only B1 depends on the relationships.
  const std::string links =
      "<hyperlinks><hyperlink ref=\"A1\" location=\"Summary!A1\"/><hyperlink ref=\"B1\" r:id=\"rId1\"/></hyperlinks>";
  const std::string head = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  struct Case {
    const char* what;
    std::string rels;
    SheetLinks expected;
  };
  const SheetLinks both{{{0, 0}, "Summary!A1"}, {{0, 1}, "x.pdf"}};
  const SheetLinks place_only{{{0, 0}, "Summary!A1"}};
  // The byte E9 followed by a dot is not valid UTF-8, and costs only the B1 link. Where the XML
  // breaks decides the last two cases: after a complete element the link is kept, inside the
  // element it is lost.
  for (const Case& c : {Case{"readable", head + hyperlink_rel("rId1", "x.pdf") + "</Relationships>", both},
                        Case{"no relationships part", "", place_only},
                        Case{"not UTF-8", head + hyperlink_rel("rId1", "x\xE9.pdf") + "</Relationships>", place_only},
                        Case{"broken after the link", head + hyperlink_rel("rId1", "x.pdf") + "<oops", both},
                        Case{"broken before the target", head + "<Relationship Id=\"rId1\"", place_only}}) {
    ScratchDir dir;
    const auto file = dir / "links.xlsx";
    testing::write_zip(file,
                       testing::xlsx_members({{"S", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>", links, c.rels}}));
    EXPECT_EQ(sheet_links(file), std::vector<SheetLinks>{c.expected}) << c.what;
  }
}

}  // namespace
}  // namespace corvane
