// The data a PDF is laid out from: the page values the setup decides, the
// printed form of each cell, and the columns that stretch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/report_data.h"

namespace corvane {
namespace {

// Feeds small report documents through build_report_data and compares the JSON that comes back,
// without typesetting anything. doc_with supplies a document whose title, project and date are
// fixed, so a test varies only the blocks, the document's own landscape flag or the page setup.
// Page values are read under "page", and tables under "doc", "blocks", in the order the blocks
// were given. Arrays are compared as dumped text, which pins the order of the elements and whether
// each is a string or a number.
ReportDoc doc_with(std::vector<ReportBlock> blocks, bool landscape = true) {
  ReportDoc d;
  d.title = "Bill of quantities";
  d.project = "P — X";
  d.date = "2026-01-31";
  d.landscape = landscape;
  d.blocks = std::move(blocks);
  return d;
}

TEST(ReportData, PageValuesFollowTheSetupWordForWord) {
  struct Case {
    const char* paper;
    const char* orientation;
    int32_t margin;
    bool doc_landscape;
    const char* want_paper;
    bool want_landscape;
    int want_margin;
  };
  // Paper and orientation names match by exact case: "A3" falls back to a4, and "Portrait" counts
  // as unknown, so the document's own landscape flag decides, just as it does for "auto" and "x".
  // Margins are held within 5 to 40, so 0 and -3 become 5 while 41 and 1000 become 40.
  const std::vector<Case> cases = {
      {"a4", "auto", 15, true, "a4", true, 15},
      {"a3", "portrait", 0, true, "a3", false, 5},
      {"letter", "landscape", -3, false, "us-letter", true, 5},
      {"us-letter", "Portrait", 41, true, "us-letter", true, 40},
      {"A3", "auto", 1000, false, "a4", false, 40},
      {"legal", "x", 40, false, "a4", false, 40},
  };
  for (const auto& c : cases) {
    PageSetup s = default_page_setup();
    s.paper = c.paper;
    s.orientation = c.orientation;
    s.margin_mm = c.margin;
    // The page is copied out by value because the tree it comes from is a temporary that ends with
    // this statement.
    const Json page = build_report_data(doc_with({}, c.doc_landscape), s, std::nullopt)["page"];
    EXPECT_EQ(page["paper"], c.want_paper) << c.paper;
    EXPECT_EQ(page["landscape"], c.want_landscape) << c.orientation;
    EXPECT_EQ(page["margin"], c.want_margin) << c.margin;
  }
}

TEST(ReportData, HeaderTextsAndAuthor) {
  PageSetup s = default_page_setup();
  Json data = build_report_data(doc_with({}), s, std::nullopt);
  EXPECT_EQ(data["author"], "Corvane");
  EXPECT_EQ(data["page"]["header"], "Bill of quantities");
  EXPECT_TRUE(data["logo"].is_null());
  // Blank is not the same as unset: a company of one space and a header of three spaces are kept
  // untrimmed and win over the fallbacks checked above.
  s.company = " ";
  s.header = "   ";
  data = build_report_data(doc_with({}), s, std::string("/logo.png"));
  EXPECT_EQ(data["author"], " ");
  EXPECT_EQ(data["page"]["header"], "   ");
  EXPECT_EQ(data["logo"], "/logo.png");
  ReportDoc ar = doc_with({});
  ar.lang = ReportLang::Ar;
  EXPECT_EQ(build_report_data(ar, s, std::nullopt)["doc"]["lang"], "ar");
}

TEST(ReportData, CellsArePrintedByTheirColumnKind) {
  // The rows are uneven on purpose. A sixth cell passes through as it is, and shorter rows are not
  // padded to five. Text that is no number, such as "x" under Amount, stays as written, and empty
  // cells stay empty instead of turning into zero. A percentage is not scaled, so 3400 prints as
  // "3,400 %".
  ReportTable t = make_report_table(
      {{"Ref", ReportColKind::Text},
       {"Amount", ReportColKind::Money},
       {"Qty", ReportColKind::Number},
       {"Pct", ReportColKind::Pct},
       {"Date", ReportColKind::Date}},
      {{"A", "1234.5", "1234.125", "12.5", "2025-01-31", "extra"}, {"B", "x", "", ""}, {"C", "0", "0", "3400"}});
  // With three body rows, index 3 lies past the last one, yet the list comes out exactly as given.
  t.strong = {0, 3};
  t.total = std::vector<std::string>{"Total", "-1000", "", ""};
  const Json table = build_report_data(doc_with({t}), default_page_setup(), std::nullopt)["doc"]["blocks"][0];
  EXPECT_EQ(table["align"].dump(), R"(["start","end","end","end","start"])");
  EXPECT_EQ(
      table["rows"].dump(),
      R"([["A","1,234.50","1,234.125","12.5 %","2025-01-31","extra"],["B","x","",""],["C","0.00","0","3,400 %"]])");
  EXPECT_EQ(table["total"].dump(), R"(["Total","-1,000.00","",""])");
  EXPECT_EQ(table["strong"].dump(), "[0,3]");
}

TEST(ReportData, TextColumnsStretchByTheirContent) {
  struct Case {
    const char* name;
    ReportTable table;
    const char* widths;
  };
  // At equal length, 12 against 12, the column further right stretches. The ten Arabic letters
  // take 20 bytes in UTF-8, so counting bytes would wrongly prefer them to the eleven Latin ones.
  // In the last case 30 letters give 30fr, while 200 are capped at 60fr.
  const std::vector<Case> cases = {
      {"a tie goes right",
       make_report_table({{"A", ReportColKind::Text}, {"B", ReportColKind::Text}}, {{"123456789012", "abcdefghijkl"}}),
       R"(["auto","1fr"])"},
      {"letters, not bytes",
       make_report_table({{"A", ReportColKind::Text}, {"B", ReportColKind::Text}}, {{"ابتثجحخدذر", "abcdefghijk"}}),
       R"(["auto","1fr"])"},
      {"no rows: the last text column",
       make_report_table({{"A", ReportColKind::Text},
                          {"M", ReportColKind::Money},
                          {"B", ReportColKind::Text},
                          {"D", ReportColKind::Date}},
                         {}),
       R"(["auto","auto","1fr","auto"])"},
      {"no text column", make_report_table({{"M", ReportColKind::Money}, {"D", ReportColKind::Date}}, {{"1", "x"}}),
       R"(["auto","auto"])"},
      {"short rows count nothing",
       make_report_table({{"A", ReportColKind::Text}, {"B", ReportColKind::Text}}, {{"abc"}, {"d"}}),
       R"(["1fr","auto"])"},
      // An issue's title beside its longer detail: both share the room by
      // their length (capped), the short level keeps its own width.
      {"long texts share the room",
       make_report_table({{"Level", ReportColKind::Text},
                          {"Issue", ReportColKind::Text},
                          {"Detail", ReportColKind::Text},
                          {"Raised", ReportColKind::Date}},
                         {{"Serious", std::string(30, 'x'), std::string(200, 'y'), "2026-03-05"}}),
       R"(["auto","30fr","60fr","auto"])"},
  };
  for (const auto& c : cases) {
    const Json table = build_report_data(doc_with({c.table}), default_page_setup(), std::nullopt)["doc"]["blocks"][0];
    EXPECT_EQ(table["widths"].dump(), c.widths) << c.name;
  }
}

}  // namespace
}  // namespace corvane
