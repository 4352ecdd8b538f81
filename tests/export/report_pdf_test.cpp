// PDF reports read back with poppler's tools: page size, document
// information, embedded fonts, the text of every page with its counter, a
// document typeset in several pieces, the Arabic edition, and the logo's
// refusals. Documents are tiny and pieces a few rows long, so the engine's
// processes stay short.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "export/report_pdf.h"
#include "support/tool_output.h"
#include "support/workspace_fixture.h"

namespace corvane::testing {
namespace {

// Poppler infers spaces from glyph gaps and drops the narrow ones, so the
// counters are looked for without spaces.
std::string without_spaces(std::string text) {
  std::erase(text, ' ');
  return text;
}

std::string nfkc(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n = icu::Normalizer2::getNFKCInstance(status);
  icu::UnicodeString out = n->normalize(icu::UnicodeString::fromUTF8(text), status);
  std::string utf8;
  out.toUTF8String(utf8);
  return utf8;
}

ReportDoc bill_doc(int rows) {
  ReportDoc d;
  d.title = "Bill of quantities";
  d.project = "P1 — Tower";
  d.currency = "SAR";
  d.date = "2026-03-31";
  d.landscape = true;
  d.blocks.push_back(ReportHeading{"Bill 1 — Substructure"});
  std::vector<std::vector<std::string>> body;
  for (int i = 1; i <= rows; ++i)
    body.push_back({"1." + std::to_string(i), "Excavation line " + std::to_string(i), "m3", "2", "617.25", "1234.5"});
  ReportTable t = make_report_table({{"Item", ReportColKind::Text},
                                     {"Description", ReportColKind::Text},
                                     {"Unit", ReportColKind::Text},
                                     {"Qty", ReportColKind::Number},
                                     {"Rate", ReportColKind::Number},
                                     {"Amount", ReportColKind::Money}},
                                    std::move(body));
  t.strong = {0};
  t.total = std::vector<std::string>{"Total", "", "", "", "", std::to_string(rows * 1234) + ".5"};
  d.blocks.push_back(std::move(t));
  d.blocks.push_back(ReportFields{{{"Revised contract", "99.00"}}});
  return d;
}

class ReportPdf : public ::testing::Test {
 protected:
  std::string render(const ReportDoc& d, const PageSetup& s, std::size_t rows_per_chunk = 1000) {
    PdfRenderOptions o;
    o.rows_per_chunk = rows_per_chunk;
    o.counter_pages_per_document = 2;  // several counter documents as well
    o.limits.at_once = 2;
    auto r = render_report_pdf(d, s, o);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
    if (!r.ok()) return {};
    const auto file = dir.path / "r.pdf";
    std::ofstream(file, std::ios::binary) << r.value();
    return file.string();
  }
  std::string error_of(const ReportDoc& d, const PageSetup& s) {
    auto r = render_report_pdf(d, s);
    return r.ok() ? "rendered" : r.error().message;
  }
  TempDir dir;
};

TEST_F(ReportPdf, ADocumentInSeveralPiecesReadsAsOneWithItsPageNumbers) {
  PageSetup s = default_page_setup();
  s.company = "Gulf Builders";
  const std::string file = render(bill_doc(20), s, 7);
  ASSERT_FALSE(file.empty());
  const std::string info = tool_output("pdfinfo '" + file + "'");
  EXPECT_NE(info.find("Title:           Bill of quantities"), std::string::npos) << info;
  EXPECT_NE(info.find("Author:          Gulf Builders"), std::string::npos) << info;
  EXPECT_NE(info.find("Creator:         Corvane"), std::string::npos) << info;
  EXPECT_EQ(info.find("CreationDate"), std::string::npos) << info;
  EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
  const int pages = std::stoi(info.substr(info.find("Pages:") + 6));
  ASSERT_GE(pages, 3);  // three pieces of up to seven rows each

  // The last piece holds only the field list; every other page a part of the table.
  for (int p = 1; p <= pages; ++p) {
    const std::string text = without_spaces(
        tool_output("pdftotext -f " + std::to_string(p) + " -l " + std::to_string(p) + " '" + file + "' -"));
    EXPECT_NE(text.find(std::to_string(p) + "/" + std::to_string(pages)), std::string::npos) << "page " << p << text;
    if (p < pages) {
      EXPECT_NE(text.find("Item"), std::string::npos) << "labels repeat on page " << p;
    }
  }
  const std::string all = tool_output("pdftotext -layout '" + file + "' -");
  EXPECT_NE(all.find("Excavation line 20"), std::string::npos);
  EXPECT_NE(all.find("1,234.50"), std::string::npos);
  EXPECT_NE(all.find("24,680.50"), std::string::npos);  // the total, once, at the end
  EXPECT_NE(all.find("Revised contract"), std::string::npos);
  // The title block opens the first piece only.
  const std::string project_line = without_spaces("P1 — Tower · 2026-03-31 · SAR");
  const std::string squeezed = without_spaces(all);
  ASSERT_NE(squeezed.find(project_line), std::string::npos) << all;
  EXPECT_EQ(squeezed.find(project_line), squeezed.rfind(project_line));

  const std::string fonts = tool_output("pdffonts '" + file + "'");
  EXPECT_NE(fonts.find("NotoSans-Regular"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("NotoSans-Bold"), std::string::npos) << fonts;
}

// A word's box as pdftotext -bbox gives it: the first word with this text.
struct WordBox {
  double y_min = 0, y_max = 0;
};
std::optional<WordBox> word_box(const std::string& bbox_html, const std::string& word) {
  const std::size_t end = bbox_html.find(">" + word + "</word>");
  if (end == std::string::npos) return std::nullopt;
  const std::size_t start = bbox_html.rfind("<word ", end);
  const std::string tag = bbox_html.substr(start, end - start);
  auto number = [&](const std::string& key) { return std::stod(tag.substr(tag.find(key + "=\"") + key.size() + 2)); };
  return WordBox{number("yMin"), number("yMax")};
}

TEST_F(ReportPdf, TheArabicEditionEmbedsItsFontsAndReadsBack) {
  ReportDoc d;
  d.title = "شهادة الدفع المرحلية";
  d.project = "P1 — برج";
  d.date = "2026-03-31";
  d.lang = ReportLang::Ar;
  d.blocks.push_back(
      ReportFields{{{"تاريخ القطع", "2026-03-31"}, {"الحالة", "Certified"}, {"قيمة العقد", "1,102.00"}}});
  d.blocks.push_back(
      ReportTable{{{"السطر", ReportColKind::Text}, {"المبلغ", ReportColKind::Money}},
                  {{"A  الأعمال المنفذة حتى تاريخه في الموقع", "1500"}, {"C  المواد في الموقع", "-20.5"}},
                  {},
                  std::vector<std::string>{"الإجمالي", "1479.5"}});
  PageSetup s = default_page_setup();
  s.orientation = "landscape";
  s.paper = "a3";
  s.company = "Harbour Contracting Co.";
  const std::string file = render(d, s);
  ASSERT_FALSE(file.empty());
  EXPECT_NE(tool_output("pdfinfo '" + file + "'").find("(A3)"), std::string::npos);
  const std::string fonts = tool_output("pdffonts '" + file + "'");
  EXPECT_NE(fonts.find("NotoSansArabic-Regular"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("NotoSansArabic-Bold"), std::string::npos) << fonts;
  const std::string text = nfkc(tool_output("pdftotext '" + file + "' -"));
  for (const char* want : {"الأعمال", "المنفذة", "الموقع", "الإجمالي", "1,500.00", "-20.50", "1,479.50", "1/1"})
    EXPECT_NE(text.find(want), std::string::npos) << want << " in\n" << text;
  // A Latin name in the right-to-left header keeps its full stop at its end.
  EXPECT_NE(text.find("Harbour Contracting Co."), std::string::npos) << text;
  EXPECT_EQ(text.find(".Harbour"), std::string::npos) << text;
  // The rows of the label block stand apart: the box of one value ends
  // before the next row's begins.
  const std::string boxes = tool_output("pdftotext -bbox '" + file + "' -");
  const auto status = word_box(boxes, "Certified"), sum = word_box(boxes, "1,102.00");
  ASSERT_TRUE(status && sum) << boxes;
  EXPECT_GE(sum->y_min, status->y_max);
}

TEST_F(ReportPdf, TheLogoIsCheckedBeforeAnythingIsTypeset) {
  const auto png = dir.path / "Firm.PNG";
  std::ofstream(png) << "not really an image";
  const auto fifo = dir.path / "pipe.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string logo;
    std::string error_start;
  };
  const std::vector<Case> cases = {
      {(dir.path / "logo.webp").string(), "The logo must be a PNG, JPG, GIF or SVG image."},
      {(dir.path / "logo").string(), "The logo must be a PNG, JPG, GIF or SVG image."},
      {(dir.path / ".png").string(), "The logo must be a PNG, JPG, GIF or SVG image."},
      {(dir.path / "missing.bmp").string(), "The logo must be a PNG, JPG, GIF or SVG image."},
      {(dir.path / "missing.png").string(),
       "Cannot read the logo: The file " + (dir.path / "missing.png").string() + " does not exist."},
      {fifo.string(), "Cannot read the logo: Choose a file, not a device or a pipe."},
      {dir.path.string() + "/", "The logo must be a PNG, JPG, GIF or SVG image."},
  };
  for (const auto& c : cases) {
    PageSetup s = default_page_setup();
    s.logo = c.logo;
    EXPECT_EQ(error_of(bill_doc(1), s).rfind(c.error_start, 0), 0u) << c.logo << ": " << error_of(bill_doc(1), s);
  }
  // Bytes that are no image reach the engine, whose own words come back.
  PageSetup s = default_page_setup();
  s.logo = png.string();
  const std::string engine = error_of(bill_doc(1), s);
  EXPECT_NE(engine, "rendered");
  EXPECT_EQ(engine.find("Could not"), std::string::npos) << engine;
}

TEST_F(ReportPdf, ATableTheTemplateCannotLayOutGivesTheEnginesWords) {
  ReportDoc d = bill_doc(1);
  std::get<ReportTable>(d.blocks[1]).rows[0].push_back("one cell too many");
  const std::string error = error_of(d, default_page_setup());
  EXPECT_NE(error, "rendered");
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace corvane::testing
