// The text of a document for the assistant: kinds by ending, page and sheet
// markers, the 60,000-character cut and what is refused.
#include <gtest/gtest.h>

#include "import/pdf_text.h"
#include "repo/assistant/documents.h"
#include "support/pdf_writer.h"
#include "support/spreadsheet_fixtures.h"

namespace corvane::testing {
namespace document_cases {

// n counts copies, not bytes: 60,000 copies of a two-byte letter make 120,000 bytes.
std::string repeat(std::string_view piece, size_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (size_t i = 0; i < n; ++i) out += piece;
  return out;
}

// The limit counts whole characters, whatever their size in bytes. An emoji takes four bytes and
// counts as one, so "x" plus 59,999 of them makes exactly 60,000. The leading "x" also shifts the
// emoji off multiples of four bytes, where a cut by bytes would be more likely to split one.
TEST(AssistantDocuments, TextIsCutAtSixtyThousandCharacters) {
  const std::string arabic = "\u0628";  // two bytes
  struct Case {
    std::string text;
    std::string kept;
  };
  const Case cases[] = {
      {repeat("a", 70000), repeat("a", 60000)},
      {repeat("a", 60000), repeat("a", 60000)},
      {repeat(arabic, 60000), repeat(arabic, 60000)},
      {repeat(arabic, 60001), repeat(arabic, 60000)},
      {"x" + repeat("\U0001F600", 70000), "x" + repeat("\U0001F600", 59999)},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(cut_to_characters(c.text, AI_TEXT_LIMIT), c.kept) << c.text.size();
}

TEST(AssistantDocuments, PlainTextIsReadWholeAndCut) {
  ScratchDir dir;
  write_bytes(dir / "notes.txt", "Retention 5 %\n");
  write_bytes(dir / "data.CSV", "a,b\n1,2\n");
  // A name without an ending is read as plain text.
  write_bytes(dir / "long", repeat("\u00e9", 70000));
  // This ending is not handled as a workbook: the expected message is the one for plain files, not
  // "Cannot read the workbook: ". The bytes 0xFF and 0xFE never occur in UTF-8, so the content
  // cannot pass as text.
  write_bytes(dir / "book.xlsb", std::string("PK\x03\x04\xff\xfe", 6));
  write_bytes(dir / "empty.txt", "");
  // A folder whose name ends like a text file must give an error, not an empty text.
  std::filesystem::create_directory(dir / "folder.txt");
  struct Case {
    std::string name;
    std::string text;  // or the start of the message
    bool ok;
  };
  const Case cases[] = {
      {"notes.txt", "Retention 5 %\n", true},          {"data.CSV", "a,b\n1,2\n", true},
      {"long", repeat("\u00e9", 60000), true},         {"empty.txt", "", true},
      {"book.xlsb", "Cannot read the file: ", false},  {"missing.txt", "Cannot read the file: ", false},
      {"folder.txt", "Cannot read the file: ", false}, {"", "Cannot read the file: ", false},
  };
  for (const auto& c : cases) {
    // The empty name has to stay an empty path; joined to the directory it would name the
    // directory itself.
    const std::string path = c.name.empty() ? "" : (dir / c.name).string();
    const auto r = read_document_text(path);
    ASSERT_EQ(r.ok(), c.ok) << c.name << (r.ok() ? "" : r.error().message);
    if (c.ok) {
      EXPECT_EQ(r.value(), c.text) << c.name;
    } else {
      EXPECT_EQ(r.error().kind, ErrorKind::Invalid);
      EXPECT_TRUE(r.error().message.starts_with(c.text)) << r.error().message;
    }
  }
}

// The upper-case ending must still select the PDF reader. The blank second page keeps its marker,
// so the numbers in the text stay those of the file.
TEST(AssistantDocuments, PdfPagesCarryMarkersAlsoWhenEmpty) {
  ScratchDir dir;
  const auto path = dir / "contract.PDF";
  write_pdf(path, {PdfPage{{"Retention 5%"}}, PdfPage{{}}, PdfPage{{"VAT 15%"}}});
  // The expected text is put together from the page reader's own output, so this test pins the
  // markers and the joining, not how the words of a page are extracted.
  const auto pages = read_pdf_page_texts(path);
  ASSERT_TRUE(pages.ok()) << pages.error().message;
  ASSERT_EQ(pages->size(), 3u);
  const auto text = read_document_text(path.string());
  ASSERT_TRUE(text.ok()) << text.error().message;
  EXPECT_EQ(text.value(),
            "\n[page 1]\n" + pages.value()[0] + "\n[page 2]\n" + pages.value()[1] + "\n[page 3]\n" + pages.value()[2]);

  // The ending decides the reader, so plain text under a .pdf name fails as a PDF and is not read
  // as text.
  write_bytes(dir / "broken.pdf", "not a pdf");
  const auto broken = read_document_text((dir / "broken.pdf").string());
  ASSERT_FALSE(broken.ok());
  EXPECT_TRUE(broken.error().message.starts_with("Cannot read the text of this PDF (")) << broken.error().message;
}

TEST(AssistantDocuments, WorkbookRowsAreTabSeparatedUnderSheetMarkers) {
  ScratchDir dir;
  // The used cells span B2 to E6, so column A and row 1 leave no blanks in the output. Row 3 holds
  // only an empty text and row 4 is absent, and neither gives a line. Row 5 has just D5 and
  // becomes two tabs, "x" and one tab, which keeps its column. A boolean is written as true, and
  // an error cell shows its error text.
  const std::string data = R"(<row r="2"><c r="B2" t="inlineStr"><is><t>Ref</t></is></c><c r="C2"><v>12.5</v></c>)"
                           R"(<c r="D2"><v>100</v></c><c r="E2" t="b"><v>1</v></c></row>)"
                           R"(<row r="3"><c r="C3" t="inlineStr"><is><t></t></is></c></row>)"
                           R"(<row r="5"><c r="D5" t="inlineStr"><is><t>x</t></is></c></row>)"
                           R"(<row r="6"><c r="B6" t="e"><v>#DIV/0!</v></c><c r="C6"><v>-3</v></c></row>)";
  // An empty sheet still gets its marker, and a hidden one is included with a note saying so.
  write_zip(dir / "bills.xlsx",
            xlsx_members({{"Data", data}, {"Empty", ""}, {.name = "Old", .sheet_data = "", .state = "hidden"}}));
  const auto text = read_document_text((dir / "bills.xlsx").string());
  ASSERT_TRUE(text.ok()) << text.error().message;
  EXPECT_EQ(
      text.value(),
      "\n[sheet Data]\nRef\t12.5\t100\ttrue\n\t\tx\t\n#DIV/0!\t-3\t\t\n\n[sheet Empty]\n\n[sheet Old (hidden in the "
      "workbook)]\n");

  write_bytes(dir / "bad.ods", "not a workbook");
  const auto bad = read_document_text((dir / "bad.ods").string());
  ASSERT_FALSE(bad.ok());
  EXPECT_TRUE(bad.error().message.starts_with("Cannot read the workbook: ")) << bad.error().message;

  // A figure the assistant would read as a blank: a formula saved without its
  // result, or one computed again from the workbook's cells.
  write_zip(
      dir / "uncalculated.xlsx",
      xlsx_members({{"Bill 1", R"(<row r="1"><c r="A1"><f>PRODUCT(2,5)</f></c><c r="B1"><f>2*5</f></c></row>)"}}));
  // B1 alone can be worked out, as the next workbook shows, but A1 cannot, and one such cell
  // refuses the whole document. The message names the sheet and the cell so the user can find it.
  const auto unread = read_document_text((dir / "uncalculated.xlsx").string());
  ASSERT_FALSE(unread.ok());
  EXPECT_EQ(unread.error().message,
            "Bill 1 cell A1: Formula without a stored result, so its value cannot be read. Open the workbook in a "
            "spreadsheet program and save it, so the results are stored.");
  write_zip(dir / "computed.xlsx", xlsx_members({{"Bill 1", R"(<row r="1"><c r="B1"><f>2*5</f></c></row>)"}}));
  const auto computed = read_document_text((dir / "computed.xlsx").string());
  ASSERT_TRUE(computed.ok()) << computed.error().message;
  // The only cell is B1, yet no tab precedes the 10, because the columns start at the first one
  // used.
  EXPECT_EQ(computed.value(), "\n[sheet Bill 1]\n10\n");
}

}  // namespace document_cases
}  // namespace corvane::testing
