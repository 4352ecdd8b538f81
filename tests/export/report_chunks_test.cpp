// Cutting a report into pieces: where the cuts fall, and what each piece of
// a cut table keeps (labels everywhere, the total at the end, bold rows
// counted anew).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/report_chunks.h"

namespace corvane {
namespace {

ReportTable numbered(int rows, std::vector<int32_t> strong) {
  std::vector<std::vector<std::string>> body;
  for (int i = 0; i < rows; ++i) body.push_back({std::to_string(i)});
  ReportTable t = make_report_table({{"No.", ReportColKind::Text}}, std::move(body));
  t.strong = std::move(strong);
  t.total = std::vector<std::string>{"Total"};
  return t;
}

// Each piece as its blocks: "h" for a heading, "f" for fields, a table as
// its first and last row, "+" when it has the total, and its bold rows.
std::vector<std::string> shape(const std::vector<ReportDoc>& pieces) {
  std::vector<std::string> out;
  for (const auto& p : pieces) {
    std::string s;
    for (const auto& b : p.blocks) {
      if (!s.empty()) s += " ";
      if (std::holds_alternative<ReportHeading>(b)) s += "h";
      if (std::holds_alternative<ReportFields>(b)) s += "f";
      if (const auto* t = std::get_if<ReportTable>(&b)) {
        s += t->rows.empty() ? "[]" : "[" + t->rows.front()[0] + "-" + t->rows.back()[0] + "]";
        if (t->total) s += "+";
        for (int32_t k : t->strong) s += "*" + std::to_string(k);
        EXPECT_EQ(t->columns.size(), 1u);
      }
    }
    out.push_back(s);
  }
  return out;
}

TEST(ReportChunks, CutsBetweenRowsAndBlocks) {
  struct Case {
    const char* name;
    std::vector<ReportBlock> blocks;
    std::size_t rows;
    std::vector<std::string> pieces;
  };
  const std::vector<Case> cases = {
      {"small enough", {ReportHeading{"a"}, numbered(3, {0})}, 10, {"h [0-2]+*0"}},
      {"a table over three pieces", {numbered(7, {0, 3, 6})}, 3, {"[0-2]*0", "[3-5]*0", "[6-6]+*0"}},
      {"blocks fill the budget too",
       {ReportHeading{"a"}, numbered(4, {}), ReportFields{}, ReportHeading{"b"}},
       3,
       {"h [0-1]", "[2-3]+ f", "h"}},
      {"an empty table is one block", {numbered(0, {}), numbered(0, {})}, 1, {"[]+", "[]+"}},
      {"no blocks", {}, 5, {""}},
  };
  for (const auto& c : cases) {
    ReportDoc d;
    d.title = "T";
    d.blocks = c.blocks;
    const auto pieces = cut_report(d, c.rows);
    EXPECT_EQ(shape(pieces), c.pieces) << c.name;
    for (const auto& p : pieces) EXPECT_EQ(p.title, "T") << c.name;
  }
}

}  // namespace
}  // namespace corvane
