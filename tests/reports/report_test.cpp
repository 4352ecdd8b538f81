/*
 * Builds report documents by hand and compares the JSON text written from them, so key order and
 * empty values are checked as well as content. A document is a set of header strings plus a list
 * of blocks, and each kind of block is written with its own type name. The writer passes on what
 * it is given and does not check that a table's parts fit together.
 */
#include "domain/reports/report.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(ReportDoc, WritesEveryKeyInOrderWithEmptyValues) {
  ReportDoc d;
  d.key = ReportKey::Ipc;
  d.title = "Payment certificate";
  d.project = "P1 — Tower";
  d.currency = "SAR";
  d.date = "2026-03-31";
  d.blocks.push_back(ReportHeading{"Summary"});
  d.blocks.push_back(ReportText{"ok"});
  d.blocks.push_back(ReportFields{{{"Client", ""}}});
  d.blocks.push_back(ReportFields{});
  auto t = make_report_table({{"Item", ReportColKind::Text}, {"Amount", ReportColKind::Money}}, {{"A", "1.50"}});
  // The repeated index and the one beyond the single row are both written unchanged.
  t.strong = {0, 0, 5};
  d.blocks.push_back(t);
  d.blocks.push_back(make_report_table({}, {{"x"}}));

  EXPECT_EQ(report_doc_to_json(d).dump(),
            R"({"key":"ipc","title":"Payment certificate","subtitle":"","project":"P1 — Tower",)"
            R"("currency":"SAR","date":"2026-03-31","lang":"en","landscape":false,"blocks":[)"
            R"({"type":"heading","text":"Summary"},{"type":"text","text":"ok"},)"
            R"({"type":"fields","pairs":[["Client",""]]},{"type":"fields","pairs":[]},)"
            R"({"type":"table","columns":[{"label":"Item","kind":"text"},{"label":"Amount","kind":"money"}],)"
            R"("rows":[["A","1.50"]],"strong":[0,0,5],"total":null},)"
            R"({"type":"table","columns":[],"rows":[["x"]],"strong":[],"total":null}]})");
}

TEST(ReportDoc, EscapesControlCharactersAndKeepsArabic) {
  ReportDoc d;
  // The hex escape must stay last, because it would take in any hex digit that followed.
  d.title = "a\"b\\c\td\x01";
  d.subtitle = "شهادة";
  auto j = report_doc_to_json(d).dump();
  EXPECT_NE(j.find(R"("title":"a\"b\\c\td\u0001")"), std::string::npos) << j;
  EXPECT_NE(j.find("\"subtitle\":\"شهادة\""), std::string::npos);
}

TEST(ReportDoc, TotalRowIsWrittenWhenSet) {
  auto t = make_report_table({{"Amount", ReportColKind::Money}}, {});
  t.total = std::vector<std::string>{"10.00"};
  EXPECT_EQ(
      report_block_to_json(t).dump(),
      R"({"type":"table","columns":[{"label":"Amount","kind":"money"}],"rows":[],"strong":[],"total":["10.00"]})");
}

}  // namespace
}  // namespace corvane
