// The helpers several builders share: the total row and the Arabic edition.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/reports/arabic.h"
#include "repo/reports/compose.h"
#include "repo/reports/reads.h"

namespace corvane {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// The total row is as wide as the columns: the label goes in the first cell, sums go under money
// columns, and other cells stay blank.
TEST(ReportTotal, SumsMoneyColumnsOnly) {
  struct Case {
    const char* name;
    ReportColumns columns;
    Rows rows;
    // No value means no total row at all, which is different from a row of blanks.
    std::optional<std::vector<std::string>> total;
  };
  const ReportColumns text_money_number = {
      {"Item", ReportColKind::Text}, {"Amount", ReportColKind::Money}, {"Qty", ReportColKind::Number}};
  // In the first case the thousands comma is ignored, so 1000.005 becomes 1000.01, and "abc" adds
  // nothing. A label in column 0 wins over a sum, even when that column is money.
  const std::vector<Case> cases = {
      {"rounds half away and skips words",
       text_money_number,
       {{"a", "1,000.005", "2"}, {"b", "abc", "3"}},
       std::vector<std::string>{"Total", "1000.01", ""}},
      {"negative and blank cells",
       text_money_number,
       {{"a", "-0.5", ""}, {"b", " ", ""}},
       std::vector<std::string>{"Total", "-0.50", ""}},
      {"short rows add nothing", text_money_number, {{"a"}, {"b", "2"}}, std::vector<std::string>{"Total", "2.00", ""}},
      {"no rows, no total", text_money_number, {}, std::nullopt},
      {"money in column 0 is the label",
       {{"Amount", ReportColKind::Money}},
       {{"5"}},
       std::vector<std::string>{"Total"}},
  };
  for (const auto& c : cases) {
    const ReportTable t = make_report_table_with_total(c.columns, c.rows);
    EXPECT_EQ(t.total, c.total) << c.name;
    // The source cells keep their text, "1,000.005" included; only the total is formatted.
    EXPECT_EQ(t.rows, c.rows) << c.name;
    EXPECT_TRUE(t.strong.empty()) << c.name;
  }
}

TEST(ArabicEdition, TranslatesLabelsNeverValues) {
  ReportDoc doc;
  doc.title = "Final account statement";
  // "Total" is a known label, placed here and in the text block because both count as content and
  // must stay in English.
  doc.subtitle = "Total";
  doc.blocks.push_back(ReportHeading{"Approved"});
  doc.blocks.push_back(ReportText{"Total"});
  doc.blocks.push_back(ReportFields{{{"Cut-off", "2026-01-31"}, {"Cut-off ", "x"}}});
  // Only the first cell of a row is looked up, so "Total" and "Ref." further right stay. The empty
  // row shows that a first cell is not assumed to exist.
  ReportTable t = make_report_table(
      {{"Amount", ReportColKind::Money}, {"Amount SAR", ReportColKind::Money}, {"Ref.", ReportColKind::Text}},
      {{"Original contract", "Total", "Ref."}, {}, {"VO-001", "5", "Total"}});
  // Two cells for three columns: the total may be shorter than the table, and again only its first
  // cell is translated.
  t.total = std::vector<std::string>{"Total", "Total"};
  t.strong = {2};
  doc.blocks.push_back(t);
  translate_report_arabic(doc);
  // The translation edits the document in place, so a copy is needed to compare against.
  const ReportDoc once = doc;
  translate_report_arabic(doc);
  EXPECT_EQ(report_doc_to_json(doc), report_doc_to_json(once));  // twice changes nothing

  EXPECT_EQ(doc.title, "بيان الحساب الختامي");
  EXPECT_EQ(doc.subtitle, "Total");
  EXPECT_EQ(std::get<ReportHeading>(doc.blocks[0]).text, "معتمد");
  EXPECT_EQ(std::get<ReportText>(doc.blocks[1]).text, "Total");
  const auto& f = std::get<ReportFields>(doc.blocks[2]);
  EXPECT_EQ(f.pairs[0], (std::pair<std::string, std::string>{"تاريخ القطع", "2026-01-31"}));
  EXPECT_EQ(f.pairs[1].first, "Cut-off ");
  const auto& table = std::get<ReportTable>(doc.blocks[3]);
  EXPECT_EQ(table.columns[0].label, "المبلغ");
  EXPECT_EQ(table.columns[1].label, "Amount SAR");
  EXPECT_EQ(table.columns[2].label, "المرجع");
  EXPECT_EQ(table.rows[0], (std::vector<std::string>{"العقد الأصلي", "Total", "Ref."}));
  EXPECT_TRUE(table.rows[1].empty());
  EXPECT_EQ(table.rows[2][0], "VO-001");
  EXPECT_EQ(*table.total, (std::vector<std::string>{"الإجمالي", "Total"}));
  EXPECT_EQ(table.strong, std::vector<int32_t>{2});
}

// A line code is padded to three characters, so A takes two spaces and Hc one. Any other spacing
// finds no translation, and the label would stay in English.
TEST(ArabicEdition, MatchesExactBytesOnly) {
  for (const char* text : {"total", "Total ", "Totals", "A Work done", "Hc  Net to date"})
    EXPECT_FALSE(arabic_label(text).has_value()) << text;
  EXPECT_EQ(arabic_label("Hc Net to date"), "Hc الصافي حتى تاريخه");
  EXPECT_EQ(arabic_label("A  Work done"), "A  الأعمال المنفذة");
}

}  // namespace
}  // namespace corvane
