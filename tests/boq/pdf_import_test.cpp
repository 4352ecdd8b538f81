// A BoQ read from a PDF through the preview command: which reader a path
// takes, the reader's messages on files it cannot use, the lines recognised
// on each page, the rows, bills and findings made of them, and a preview
// saved where it shows its rows.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "import/pdf_text.h"
#include "support/boq_fixture.h"
#include "support/pdf_writer.h"
#include "util/text.h"

namespace corvane::testing {
namespace {

// The tail of the reader's messages about a PDF whose text cannot be read. It follows the reason
// in parentheses, so the full stop that ends the sentence opens this string.
constexpr const char* kScanned = ". A scanned PDF needs the AI assistant or an Excel copy.";

class PdfImport : public BoqFixture {
 protected:
  // Files go into the fixture's directory under one default name, so a test that needs several
  // files side by side has to name them itself.
  std::filesystem::path pdf(const std::vector<PdfPage>& pages, const PdfOptions& options = {},
                            const std::string& name = "boq.pdf") {
    auto path = dir.path / name;
    write_pdf(path, pages, options);
    return path;
  }
  Envelope preview_of(const std::filesystem::path& path) {
    return call("preview_boq_import", {{"path", path.string()}});
  }
  // Checks with EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
  // After a failure the caller still gets e.value, and its own comparisons fail as well.
  Json preview(const std::vector<PdfPage>& pages) {
    auto e = preview_of(pdf(pages));
    EXPECT_TRUE(is_ok(e)) << message_of(e);
    return e.value;
  }
};

// One row as "bill ref [description] unit qty rate flags (remarks)".
std::string row_text(const Json& r) {
  // A missing bill number is spelled "null" so that it shows up in a comparison instead of looking
  // like an empty string.
  std::string s = (r["billNo"].is_null() ? "null" : r["billNo"].get<std::string>()) + " " +
                  r["ref"].get<std::string>() + " [" + r["description"].get<std::string>() + "]";
  // Empty figures leave no gap, so a row with just a quantity and a row with just a rate read the
  // same: both give "m 2" for a lone 2. A test that must tell them apart has to look at the fields
  // or the saved item.
  for (const char* k : {"unit", "qty", "rate"}) {
    if (!r[k].get<std::string>().empty()) s += " " + r[k].get<std::string>();
  }
  if (r["isSummary"].get<bool>()) s += " summary";
  if (r["isSubItem"].get<bool>()) s += " sub";
  return s + " (" + r["remarks"].get<std::string>() + ")";
}
std::vector<std::string> rows_of(const Json& preview) {
  std::vector<std::string> out;
  for (const auto& r : preview["rows"]) out.push_back(row_text(r));
  return out;
}
std::vector<std::string> bills_of(const Json& preview) {
  std::vector<std::string> out;
  // One bill as "no name items computed stated": computed is the sum of quantity times rate,
  // stated the sum of the amounts printed in the PDF. An item without an amount, such as 10 at 5,
  // gives 50.00 and 0.00.
  for (const auto& b : preview["bills"]) {
    out.push_back(b["no"].get<std::string>() + " " + b["name"].get<std::string>() + " " +
                  std::to_string(b["items"].get<int>()) + " " + b["computed"].get<std::string>() + " " +
                  b["stated"].get<std::string>());
  }
  return out;
}
std::vector<std::string> findings_of(const Json& preview) {
  std::vector<std::string> out;
  // One finding as "severity | area | text | fix", so a single string comparison covers its four
  // parts.
  for (const auto& f : preview["findings"]) {
    out.push_back(f["severity"].get<std::string>() + " | " + f["area"].get<std::string>() + " | " +
                  f["text"].get<std::string>() + " | " + f["fix"].get<std::string>());
  }
  return out;
}

const PdfPage kOneItem{{"1.1 Excavation in soft soil m3 1,250.50 12.00 15,006.00"}};

TEST_F(PdfImport, TheExtensionAfterTheLastDotChoosesTheReader) {
  const std::string bytes = pdf_bytes({kOneItem});
  for (const char* name : {"BOQ.PDF", "boq.Pdf", "tender.boq.pdf"}) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the preview opens it.
    std::ofstream(dir.path / name, std::ios::binary) << bytes;
    auto e = preview_of(dir.path / name);
    ASSERT_TRUE(is_ok(e)) << name << ": " << message_of(e);
    EXPECT_EQ(rows_of(e.value),
              (std::vector<std::string>{"1 1.1 [Excavation in soft soil] m3 1250.50 12.00 (PDF page 1)"}))
        << name;
  }
  // A name whose only dot opens it has no extension: the workbook reader
  // answers, whatever the content.
  std::filesystem::create_directories(dir.path / "hidden");
  // The bytes are the same valid PDF as above, so the different answer can come from the name
  // alone. The standard library gives ".pdf" an empty extension.
  std::ofstream(dir.path / "hidden" / ".pdf", std::ios::binary) << bytes;
  auto workbook = preview_of(dir.path / "hidden" / ".pdf");
  EXPECT_EQ(kind_of(workbook), "invalid");
  // The search is case-sensitive, so a lower-case ".pdf" from the path in the message would not
  // trip it.
  EXPECT_EQ(message_of(workbook).find("PDF"), std::string::npos) << message_of(workbook);
}

TEST_F(PdfImport, FilesThatCannotBeReadAnswerTheReadersMessage) {
  const auto text = dir.path / "notes.pdf";
  std::ofstream(text) << "Just some notes, not a PDF at all.\n";
  const auto locked = pdf({kOneItem}, {.locked = true}, "locked.pdf");
  std::filesystem::create_directories(dir.path / "folder.pdf");
  const auto fifo = dir.path / "pipe.pdf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // nobody writes: a blocking open would hang
  const auto huge = dir.path / "huge.pdf";
  // Creates the empty file first, because resize_file works on a file that exists. The size set
  // next is one byte over 512 MiB, the smallest size above the limit.
  std::ofstream(huge).close();
  std::filesystem::resize_file(huge, (512ull << 20) + 1);  // sparse: takes no disk
  // Keeping the first third leaves the opening bytes of a PDF but drops the end, where the
  // cross-reference table and trailer normally stand.
  std::string damaged = pdf_bytes({kOneItem, kOneItem});
  damaged.resize(damaged.size() / 3);
  std::ofstream(dir.path / "cut.pdf", std::ios::binary) << damaged;
  // A few kilobytes whose one stream inflates to 5 MB of letters on one page.
  const auto bomb = pdf({kOneItem}, {.inflated_bytes = 5'000'000}, "bomb.pdf");
  // Proves the file itself is small, so the refusal expected below must come from the amount of
  // text it unpacks to and not from its size on disk.
  ASSERT_LT(std::filesystem::file_size(bomb), 1u << 20);

  struct Case {
    std::filesystem::path path;
    std::string message;  // exact, or the opening when it ends in "…"
  };
  const Case cases[] = {
      {dir.path / "missing.pdf",
       "Cannot read the file: The file " + (dir.path / "missing.pdf").string() + " does not exist."},
      {dir.path / "folder.pdf", "Cannot read the file: Choose a file, not a folder."},
      {fifo, "Cannot read the file: Choose a file, not a device or a pipe."},
      {huge, "Cannot read the file: the file is larger than 512 MiB"},
      {text, "Cannot read the text of this PDF (…"},
      {locked, std::string("Cannot read the text of this PDF (protected by a password)") + kScanned},
      {dir.path / "cut.pdf", "Cannot read the text of this PDF (…"},
      {bomb, std::string("Cannot read the text of this PDF (the file holds more text than can be read)") + kScanned},
  };
  for (const Case& c : cases) {
    auto e = preview_of(c.path);
    EXPECT_EQ(kind_of(e), "invalid") << c.path;
    const std::string m = message_of(e);
    if (c.message.ends_with("…")) {
      // The ellipsis takes several bytes in UTF-8, so its length is taken from the string and not
      // assumed to be one.
      const std::string opening = c.message.substr(0, c.message.size() - std::string("…").size());
      // The reason in the parentheses is not fixed here, so just its surroundings are compared.
      // The closing parenthesis and kScanned take 57 bytes, so more than 60 beyond the opening
      // means a reason of at least four bytes: empty parentheses would fail.
      EXPECT_TRUE(m.starts_with(opening) && m.ends_with(std::string(")") + kScanned) && m.size() > opening.size() + 60)
          << c.path << ": " << m;
    } else {
      EXPECT_EQ(m, c.message) << c.path;
    }
  }
}

TEST_F(PdfImport, PagesComeBackInOrderBlankWhenTheyHoldNoText) {
  auto three = read_pdf_page_texts(pdf({{{"first page"}}, {{"second page"}}, {{"third page"}}}));
  ASSERT_TRUE(three.ok()) << three.error().message;
  // ASSERT and not EXPECT, since the next line indexes the list.
  ASSERT_EQ(three->size(), 3u);
  EXPECT_EQ(trim_ws((*three)[1]), "second page");

  // An image-only page, a blank page and a document without pages are not
  // errors: their texts are blank and the preview says nothing was recognised.
  struct Case {
    std::vector<PdfPage> pages;
    std::string finding;
  };
  // The first case is an image-only page followed by a blank one, the second has no pages at all.
  // The third does hold text, but a heading without a child and a page number make no row, so the
  // finding depends on the rows made and not on whether text was found.
  const Case cases[] = {
      {{{{}, true}, {{}}}, "No BOQ items were recognised in 2 page(s)."},
      {{}, "No BOQ items were recognised in 0 page(s)."},
      {{{{"3 CONCRETE WORKS", "Page 1 of 1"}}}, "No BOQ items were recognised in 1 page(s)."},
  };
  for (const Case& c : cases) {
    auto texts = read_pdf_page_texts(pdf(c.pages));
    ASSERT_TRUE(texts.ok());
    // A page without text still takes its place in the list; otherwise the page numbers in remarks
    // and findings would shift.
    ASSERT_EQ(texts->size(), c.pages.size());
    Json p = preview(c.pages);
    EXPECT_TRUE(p["rows"].empty());
    EXPECT_TRUE(p["bills"].empty());
    EXPECT_EQ(findings_of(p),
              (std::vector<std::string>{
                  "bad | PDF | " + c.finding +
                  " | Use an Excel copy of the BOQ, or switch on the AI assistant to read this layout."}));
  }
}

TEST_F(PdfImport, ADamagedPageTreeGivesThePagesThatCanBeRead) {
  // The third of five pages points at an object the file lacks.
  auto texts =
      read_pdf_page_texts(pdf({{{"one"}}, {{"two"}}, {{"three"}}, {{"four"}}, {{"five"}}}, {.missing_page = 2}));
  ASSERT_TRUE(texts.ok()) << texts.error().message;
  // How many pages after the gap are recovered is left open; the two before it must be there, and
  // the indexing below relies on that.
  ASSERT_GE(texts->size(), 2u);
  EXPECT_EQ(trim_ws((*texts)[0]), "one");
  EXPECT_EQ(trim_ws((*texts)[1]), "two");
  // The text of the third page must not turn up at any position, whatever number of pages came
  // back.
  for (const auto& t : *texts) EXPECT_NE(trim_ws(t), "three");
}

TEST_F(PdfImport, EachLineIsABillHeadingAnItemAHeadingSkippedOrContinuation) {
  // 199 bytes is the longest text that still joins the line before it. The same text with one more
  // letter makes 200 and is left out.
  const std::string long_text(199, 'x');
  struct Case {
    std::string what;
    std::vector<PdfPage> pages;
    std::vector<std::string> rows;
    std::vector<std::string> bills{};  // checked when not empty
  };
  // A bar in a line sets cells in columns. The description ends at the first place where a unit
  // and figures can follow: in "12 Steel 10 t t 2 3 6" it runs to "Steel 10 t", because after
  // "Steel 10" the first t would be followed by another t and not by a quantity. The word after
  // "Bill" is taken as the number, so "Bill of Quantities" opens bill "of" named "Quantities".
  // Lines before any bill heading fall under bill 1.
  const std::vector<Case> cases = {
      {"an item line with an amount, cells set in columns",
       {{{"Item|Description|Unit|Qty|Rate|Amount", "1.1|Excavation in soft soil|m3|1,250.50|12.00|15,006.00"}}},
       {"1 1.1 [Excavation in soft soil] m3 1250.50 12.00 (PDF page 1)"},
       {"1 Bill 1 1 15006.00 15006.00"}},
      {"an item line without an amount",
       {{{"A2 Concrete Grade 30 m3 10 5"}}},
       {"1 A2 [Concrete Grade 30] m3 10 5 (PDF page 1)"},
       {"1 Bill 1 1 50.00 0.00"}},
      {"units of every kind, the shortest description that lets the line match",
       {{{"B4-2 Formwork to sides m² 3 2", "C7/1b Lump sum item LUMP SUM 1 500 500", "12 Steel 10 t t 2 3 6",
          "9 Tiles in 2 m x 2 m nr 4 1.5 6.00"}}},
       {"1 B4-2 [Formwork to sides] m² 3 2 (PDF page 1)", "1 C7/1b [Lump sum item] LUMP SUM 1 500 (PDF page 1)",
        "1 12 [Steel 10 t] t 2 3 (PDF page 1)", "1 9 [Tiles in 2 m x 2 m] nr 4 1.5 (PDF page 1)"}},
      {"a bill heading with number and name; a bare one; one on a title",
       {{{"BILL NO. 2 \u2013 EARTHWORKS", "1 Clearing site m2 100 2 200", "Bill 3", "2 Fill m3 5 4 20",
          "Bill of Quantities", "3 Paint m2 1 1 1"}}},
       {"2 1 [Clearing site] m2 100 2 (PDF page 1)", "3 2 [Fill] m3 5 4 (PDF page 1)",
        "of 3 [Paint] m2 1 1 (PDF page 1)"},
       {"2 EARTHWORKS 1 200.00 200.00", "3 Bill 3 1 20.00 20.00", "of Quantities 1 1.00 1.00"}},
      {"a bill name on the line after a bare heading opens the page: dropped",
       {{{"BILL NO. 2", "EARTHWORKS", "1 Clearing m2 1 2 2"}}},
       {"2 1 [Clearing] m2 1 2 (PDF page 1)"},
       {"2 Bill 2 1 2.00 2.00"}},
      {"totals, page numbers and the header line add nothing, not even text",
       {{{"1 Clearing m2 1 2 2", "Total carried to collection 125,000.00", "Page 4 of 12",
          "Item Description Unit Qty Rate Amount", "Item|Description|Unit|Qty|Rate|Amount", "Brought forward",
          "CARRIED forward"}}},
       {"1 1 [Clearing] m2 1 2 (PDF page 1)"}},
      {"heading lines: capitals only; a short title with a digit is continuation; one without a child is dropped",
       {{{"3 CONCRETE WORKS", "3.1 Blinding m3 1 2 2", "1.2 concrete", "2.1 Item 5", "4 Block 12 work x"}}},
       {"1 3 [CONCRETE WORKS] summary (PDF page 1)",
        "1 3.1 [Blinding 1.2 concrete 2.1 Item 5] m3 1 2 sub (PDF page 1)"}},
      {"continuation joins the last line of the same page when it has a letter and under 200 bytes",
       {{{"1 Clearing m2 1 2 2", "CONCRETE WORKS", "12,500.00", long_text, long_text + "y"}},
        {{"on the next page", "2 Fill m3 1 1 1", "(continued)"}}},
       {"1 1 [Clearing CONCRETE WORKS " + long_text + "] m2 1 2 (PDF page 1)",
        "1 2 [Fill (continued)] m3 1 1 (PDF page 2)"}},
      {"the bill in force carries over the page break",
       {{{"BILL 5 - Roads", "1 Kerb m 10 3 30"}}, {{"2 Asphalt m2 4 5 20"}}},
       {"5 1 [Kerb] m 10 3 (PDF page 1)", "5 2 [Asphalt] m2 4 5 (PDF page 2)"},
       {"5 Roads 2 50.00 50.00"}},
  };
  for (const Case& c : cases) {
    Json p = preview(c.pages);
    EXPECT_EQ(rows_of(p), c.rows) << c.what;
    // Cases that are about rows alone leave bills empty, which skips this check; it does not mean
    // that no bills are expected.
    if (!c.bills.empty()) {
      EXPECT_EQ(bills_of(p), c.bills) << c.what;
    }
  }
}

TEST_F(PdfImport, HeadingsWithAChildBecomeSummariesAndOnlyTheLastSummaryTakesSubItems) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> rows;  // "ref flags"
  };
  // A heading stays when a child follows, so "1 EARTHWORKS" directly before "2 CONCRETE" goes. A
  // child's ref must continue the parent's after a dot: 10.1 is no child of 1. Sub-items attach to
  // the latest summary alone: once 1.1 CLEARING is a summary, 1.1.1 is its sub-item, while 1.2
  // carries no flag although 1 SITE stands above it. A summary under a summary is not flagged as a
  // sub-item either.
  const std::vector<Case> cases = {
      {{"1 EARTHWORKS", "1.1 Dig m3 1 1 1", "1.2 Fill m3 1 1 1"}, {"1 summary", "1.1 sub", "1.2 sub"}},
      {{"1 EARTHWORKS", "2 CONCRETE", "2.1 Blind m3 1 1 1"}, {"2 summary", "2.1 sub"}},
      {{"3 ROOFING", "4 Gutter m 1 1 1"}, {"4"}},
      {{"1 SITE", "1.1 CLEARING", "1.1.1 Trees nr 1 1 1", "1.2 Fence m 1 1 1"},
       {"1 summary", "1.1 summary", "1.1.1 sub", "1.2"}},
      {{"1 SITE", "1.1 Trees nr 1 1 1", "10.1 Fence m 1 1 1"}, {"1 summary", "1.1 sub", "10.1"}},
      {{"1 Dig m3 1 1 1", "2 WALLS"}, {"1"}},
  };
  for (const Case& c : cases) {
    Json p = preview({{c.lines}});
    std::vector<std::string> got;
    for (const auto& r : p["rows"]) {
      // Just the ref and the two flags are compared, so a failure here points to the nesting and
      // not to the figures.
      got.push_back(r["ref"].get<std::string>() + (r["isSummary"].get<bool>() ? " summary" : "") +
                    (r["isSubItem"].get<bool>() ? " sub" : ""));
    }
    EXPECT_EQ(got, c.rows) << c.lines[0] << " … " << c.lines.back();
  }
}

TEST_F(PdfImport, AnItemWhoseAmountIsOffByMoreThanACentIsReported) {
  // Item 1 makes 6.375 against 6.38 and passes, while 6.36 for the same figures is reported. 50.01
  // and 49.99 against 50 are off by exactly one cent, which is still accepted. Item 4 has no
  // amount to compare. The size of the gap counts, not its sign: -10 against -10.02 is reported.
  // The second page opens with ref 8, which shows that a finding names the item by its ref and not
  // by its place on the page.
  Json p = preview({{{"1 A m 3 2.125 6.38", "2 B m 3 2.125 6.36", "3 C m 10 5 50.01", "4 D m 10 5",
                      "5 E m 1,000 2 1,999.98", "6 F m 10 5 49.99", "7 G m -2 5 -10.02"}},
                    {{"8 H m 1 1 5"}}});
  const std::string fix =
      " | Check the item in the PDF; the quantity and rate are imported, the amount is recalculated.";
  EXPECT_EQ(findings_of(p),
            (std::vector<std::string>{
                "warn | Page 1, item 2 | Quantity \u00d7 rate (3 \u00d7 2.125) does not match the amount 6.36." + fix,
                "warn | Page 1, item 5 | Quantity \u00d7 rate (1000 \u00d7 2) does not match the amount 1999.98." + fix,
                "warn | Page 1, item 7 | Quantity \u00d7 rate (-2 \u00d7 5) does not match the amount -10.02." + fix,
                "warn | Page 2, item 8 | Quantity \u00d7 rate (1 \u00d7 1) does not match the amount 5." + fix}));
  // A mismatch is a warning and drops nothing: the reported items are among the eight rows.
  EXPECT_EQ(p["rows"].size(), 8u);
}

TEST_F(PdfImport, FiguresReadOnlyThousandsSeparatorsAndAFigureWithOtherCommasIsImportedAsZeroAndReported) {
  struct Case {
    std::string figures;  // quantity, rate and amount as printed
    std::string qty;      // in the row
    std::string rate;
    bool reported;  // "not a number"
  };
  // A comma counts as a thousands separator when one to three digits, not starting with 0, are
  // followed by groups of exactly three. So 12,345,678.5 reads as 12345678.5, while 1,2345 has a
  // group of four, 1234,567 opens with four digits, and 0,250 opens with a zero. The unreadable
  // figure is left empty in the row and the good one beside it is kept.
  const std::vector<Case> cases = {
      {"1,250.50 12.00 15,006.00", "1250.50", "12.00", false},
      {"-1,250 2 -2,500", "-1250", "2", false},
      {"12,345,678.5 1,000 12,345,678,500.00", "12345678.5", "1000", false},
      {"1,5 2 3", "", "2", true},
      {"12,34,5 1 12345", "", "1", true},
      {"1,2345 1", "", "1", true},
      {"1234,567 1", "", "1", true},
      {",250 1", "", "1", true},
      {"1,,250 1", "", "1", true},
      {"0,250 4 1", "", "4", true},
      {"2 1,250,50 2,501", "2", "", true},
      // An amount that is no number is not compared: 12,34,5 is not 12345.
      {"3 4 12,34,5", "3", "4", false},
  };
  std::vector<std::string> lines, rows, findings;
  // The cases become the lines of one page, with the case number from 1 as ref. That ref ties each
  // line to its expected row and finding.
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::string ref = std::to_string(i + 1);
    lines.push_back(ref + " Item m " + c.figures);
    rows.push_back("1 " + ref + " [Item] m" + (c.qty.empty() ? "" : " " + c.qty) +
                   (c.rate.empty() ? "" : " " + c.rate) + " (PDF page 1)");
    if (c.reported) {
      // The finding quotes quantity and rate as printed, commas included, even when one of them
      // was readable. Reading by whitespace picks out these first two figures and leaves the
      // amount aside.
      std::istringstream printed(c.figures);
      std::string qty, rate;
      printed >> qty >> rate;
      findings.push_back("warn | Page 1, item " + ref + " | Quantity or rate is not a number (\"" + qty + "\", \"" +
                         rate + "\"); imported as 0. | Correct the value in the BOQ after import.");
    }
  }
  Json p = preview({{lines}});
  EXPECT_EQ(rows_of(p), rows);
  EXPECT_EQ(findings_of(p), findings);

  // The preview saves as it says: the unreadable figures as 0.
  auto saved = call("import_boq_preview", {{"projectId", project}, {"version", version()}, {"preview", p}});
  ASSERT_TRUE(is_ok(saved)) << message_of(saved);
  auto conn = db();
  // Item 4 lost its quantity and item 11 its rate, yet both read "m 2" in the row texts. The
  // stored columns show which figure became 0; they hold values times 10000, so 2 is 20000.
  auto st = conn->query("SELECT ref, qty_s, rate_s FROM boq_items WHERE ref IN ('4', '11') ORDER BY sort");
  ASSERT_TRUE(st.ok());
  std::vector<std::string> got;
  while (st->step().value()) got.push_back(st->text(0) + " " + st->text(1) + " " + st->text(2));
  EXPECT_EQ(got, (std::vector<std::string>{"4 0 20000", "11 20000 0"}));
}

TEST_F(PdfImport, BillsAreSummedInOrderOfFirstAppearanceWithTotalsCut) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> bills;  // "no name items computed stated"
  };
  // Each product is rounded to cents before it is added, while the total is cut: 1.5 at 2.25 is
  // 3.375, counted as 3.38, and with 6 gives 9.38, but the amounts 100.5 and 0.255 make 100.755
  // and show 100.75. A product of -0.005 likewise counts as -0.01, and the same printed amount is
  // cut to 0.00. Summaries are not counted as items, and a bill left without rows is not listed. A
  // bill that comes up again adds to its first entry and keeps the name given there.
  const std::vector<Case> cases = {
      {{"1 P m 1.5 2.25 100.5", "2 Q m 2 3 0.255"}, {"1 Bill 1 2 9.38 100.75"}},
      {{"BILL 2 Earthworks", "1 A m 1 1 1", "BILL 2", "2 B m 1 1 1"}, {"2 Earthworks 2 2.00 2.00"}},
      {{"BILL 7 Prelims", "1 GENERAL", "1.1 MOBILISE", "1.1.1 Fee item 1 5", "BILL 8", "2 Fee item 1 5 5"},
       {"7 Prelims 1 5.00 0.00", "8 Bill 8 1 5.00 5.00"}},
      {{"BILL 7 Prelims", "1 GENERAL", "1.1 MOBILISE", "BILL 8", "2 Fee item 1 5 5"}, {"8 Bill 8 1 5.00 5.00"}},
      {{"1 Credit sum -1 0.005 -0.005", "BILL 3", "2 X m 1 ,, 7"}, {"1 Bill 1 1 -0.01 0.00", "3 Bill 3 1 0.00 7.00"}},
      // Figures beyond the decimal range: the product is not counted, the
      // total keeps what it had, and the preview still comes back.
      {{"1 Huge m 79228162514264337593543950335 2 5", "2 Big m 1 1 79228162514264337593543950335"},
       {"1 Bill 1 2 1.00 5.00"}},
      {{"Bill B", "1 A m 1 1 1", "Bill A", "2 B m 1 1 1", "Bill B", "3 C m 1 1 1"},
       {"B Bill B 2 2.00 2.00", "A Bill A 1 1.00 1.00"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bills_of(preview({{c.lines}})), c.bills) << c.lines[0];
  }
}

TEST_F(PdfImport, ASavedPreviewPutsItsRowsInTheBillsItShows) {
  // Rows before any bill heading are shown under bill 1 and saved there.
  Json p = preview({{{"1 EARTHWORKS", "1.1 Dig m3 2 3 6", "1.2 Fill m3 1 1 1"}},
                    {{"BILL 2 - Concrete", "2 Blinding m3 1 4 4", "Bill 3", "3 RAILS", "3.1 Post nr 2 5 10"}}});
  EXPECT_EQ(bills_of(p),
            (std::vector<std::string>{"1 Bill 1 2 7.00 7.00", "2 Concrete 1 4.00 4.00", "3 Bill 3 1 10.00 10.00"}));
  const int32_t before = version();
  // The preview goes back as the command returned it, so the saved items can be held against the
  // very bills shown above.
  auto saved = call("import_boq_preview", {{"projectId", project}, {"version", before}, {"preview", p}});
  ASSERT_TRUE(is_ok(saved)) << message_of(saved);
  auto conn = db();
  // Lists each item with its bill and, for a sub-item, the parent's ref. In SQLite joining NULL to
  // a string gives NULL, so without COALESCE the whole text of a top-level item would be lost.
  auto st = conn->query(
      "SELECT b.no || ' ' || b.name || ': ' || i.ref || COALESCE(' under ' || (SELECT p.ref FROM boq_items p "
      "WHERE p.id = i.parent_id), '') FROM boq_items i JOIN bills b ON b.id = i.bill_id ORDER BY b.sort, i.sort");
  ASSERT_TRUE(st.ok());
  std::vector<std::string> got;
  while (st->step().value()) got.push_back(st->text(0));
  // Headings are saved as items too, and their sub-items point to them through parent_id, each
  // within its own bill. Blinding, which has no heading above it in bill 2, stays at the top
  // level.
  EXPECT_EQ(got, (std::vector<std::string>{"1 Bill 1: 1", "1 Bill 1: 1.1 under 1", "1 Bill 1: 1.2 under 1",
                                           "2 Concrete: 2", "3 Bill 3: 3", "3 Bill 3: 3.1 under 3"}));
  EXPECT_EQ(version(), before + 4);  // three bills made, then the rows
}

}  // namespace
}  // namespace corvane::testing
