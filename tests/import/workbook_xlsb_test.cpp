// The binary workbook reader: the public books read as their .xlsx copies
// do, hand-built record streams for what those books lack, and damaged or
// hostile parts refused in words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

#include "import/boq_excel.h"
#include "import/workbook_reader.h"
#include "support/spreadsheet_fixtures.h"
#include "support/xlsb_writer.h"

namespace corvane {
namespace {

using testing::ScratchDir;
using namespace testing::xlsb;

// The shared folder of public books. The formula-text test reaches its own books through the
// parent of this path, so the last component has to stay a folder directly under workbooks.
const std::filesystem::path kPublic = std::filesystem::path(CORVANE_FIXTURES) / "workbooks" / "public";

// Int and Float both print through std::to_string(double), which gives six decimals, so an integer
// 40 in one format and a float 40.0 in the other both become "n:40.000000". The price is that two
// numbers differing beyond the sixth decimal print alike.
std::string describe(const CellValue& v) {
  switch (v.kind) {
    case CellKind::Empty: return "empty";
    case CellKind::Int: return "n:" + std::to_string(static_cast<double>(v.integer));
    case CellKind::Float: return "n:" + std::to_string(v.number);
    case CellKind::DateTime: return "date:" + std::to_string(v.number);
    case CellKind::Duration: return "duration:" + std::to_string(v.number);
    case CellKind::Bool: return v.boolean ? "TRUE" : "FALSE";
    case CellKind::Error: return std::string("error:") + cell_error_name(v.error);
    default: return "text:" + v.text;
  }
}

// Every cell of a sheet as "row:col=value", in sheet order.
std::vector<std::string> cells_of(const SheetData& s) {
  std::vector<std::string> out;
  // The printed position comes from the stored cell, not from the loop index, so a sheet whose
  // first cell lies at row 2 still yields "2:1=...". Cells without a value don't appear, which is
  // how the tests below see blanks.
  const CellRange& r = s.values;
  for (uint32_t row = 0; row < r.height(); ++row) {
    for (const auto* c = r.row_begin(row); c != r.row_end(row); ++c) {
      out.push_back(std::to_string(c->row) + ":" + std::to_string(c->col) + "=" + describe(c->value));
    }
  }
  return out;
}

TEST(XlsbReader, ThePublicBooksReadAsTheirXlsxCopies) {
  // Each name stands for a pair of files with the same stem. The .xlsx copy is the reference, so
  // no expected cell values are written here.
  for (const char* book : {"any_sheets", "date", "date_1904", "issue127", "issues", "picture"}) {
    SCOPED_TRACE(book);
    auto xlsx = WorkbookReader::open(kPublic / (std::string(book) + ".xlsx"));
    auto xlsb = WorkbookReader::open(kPublic / (std::string(book) + ".xlsb"));
    ASSERT_TRUE(xlsx) << xlsx.error().message;
    ASSERT_TRUE(xlsb) << xlsb.error().message;
    EXPECT_EQ(xlsb->format(), WorkbookFormat::Xlsb);
    // The copies were saved at different times: issues.xlsb lists Sheet1
    // after issue2, as its workbook.bin does, so sheets are matched by name.
    std::vector<std::string> names = xlsb->sheet_names();
    if (std::string(book) == "issues") {
      EXPECT_EQ(names, (std::vector<std::string>{"datatypes", "issue2", "Sheet1", "issue5", "issue6", "spc_chrs"}));
    } else {
      EXPECT_EQ(names, xlsx->sheet_names());
    }
    // Order has been checked above; from here the names are compared as sets. The assertion on
    // them has to stop the test, because the lookup by name further down turns the position found
    // into a sheet index without checking for a miss.
    std::sort(names.begin(), names.end());
    std::vector<std::string> want = xlsx->sheet_names();
    std::sort(want.begin(), want.end());
    ASSERT_EQ(names, want);
    EXPECT_EQ(xlsb->date1904(), xlsx->date1904());
    for (size_t i = 0; i < xlsx->sheet_names().size(); ++i) {
      const std::string& name = xlsx->sheet_names()[i];
      SCOPED_TRACE(name);
      const auto& order = xlsb->sheet_names();
      auto a = xlsx->read_sheet(i);
      // The index i belongs to the .xlsx order and can't be used for the binary book: in
      // issues.xlsb "Sheet1" is third, after "issue2". The position of the same name in the binary
      // book's own list is used instead.
      auto b = xlsb->read_sheet(static_cast<size_t>(std::find(order.begin(), order.end(), name) - order.begin()));
      // Both readers must agree on whether a sheet can be read at all. On a mismatch the message
      // printed is that of the reader that failed. When both refuse, the pair counts as agreeing
      // and the cells are skipped.
      ASSERT_EQ(a.ok(), b.ok()) << (a ? b.error().message : a.error().message);
      if (!a) continue;
      EXPECT_EQ(cells_of(*b), cells_of(*a));
      EXPECT_EQ(b->links, a->links);
      EXPECT_TRUE(b->uncached_formulas.empty());
    }
  }
}

TEST(XlsbReader, TheBoqBookGivesTheFormulaTextsOfItsXlsxCopy) {
  const std::filesystem::path dir = kPublic.parent_path();
  auto xlsx = WorkbookReader::open(dir / "boq_formulas.xlsx");
  auto xlsb = WorkbookReader::open(dir / "boq_formulas.xlsb");
  ASSERT_TRUE(xlsx && xlsb);
  for (size_t i = 0; i < xlsx->sheet_names().size(); ++i) {
    auto a = xlsx->read_sheet(i);
    auto b = xlsb->read_sheet(i);
    ASSERT_TRUE(a && b);
    // Equal counts together with the one-way lookup below prove that the two sets of formula cells
    // are the same: a formula found in the binary sheet alone would break the count. The minimum
    // of more than four per sheet keeps the test from passing on sheets that gave no formulas.
    ASSERT_EQ(b->formulas.cell_count(), a->formulas.cell_count());
    ASSERT_GT(a->formulas.cell_count(), 4u);
    for (uint32_t r = 0; r < a->formulas.height(); ++r) {
      for (const auto* c = a->formulas.row_begin(r); c != a->formulas.row_end(r); ++c) {
        // The lookup takes sheet coordinates, so it works even if the two formula ranges begin at
        // different rows. The null check comes first because the next line dereferences the
        // pointer.
        const std::string* other = b->formulas.at_sheet(c->row, c->col);
        ASSERT_NE(other, nullptr) << c->value;
        EXPECT_EQ(*other, c->value);
      }
    }
  }
}

TEST(XlsbReader, APasswordProtectedBookIsRefusedInWords) {
  auto opened = WorkbookReader::open(kPublic / "pass_protected.xlsb");
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().message,
            "Xlsb error: the workbook is password-protected or not in the OOXML format; remove the password or save "
            "it as .xlsx");
}

// ---- hand-built books ----

std::string cell(uint32_t col, uint32_t style = 0) { return u32(col) + u32(style); }
// A row record sets the row for the cell records after it, which carry a column but no row. Rows
// are zero-based here, while error messages count from one. The 13 zero bytes fill the rest of the
// record.
std::string row(uint32_t r) { return rec(0, u32(r) + std::string(13, '\0')); }
// A formula's flags and its parsed tokens.
std::string tokens(const std::string& t) { return u16(0) + u32(static_cast<uint32_t>(t.size())) + t + u32(0); }
// A reference token holds the row as four bytes, then a column word whose top two bits say what is
// relative. This helper sets both or neither: ref(2, 3, true) renders as D3 and ref(2, 4, false)
// as $E$3. Mixed anchors need the raw column word, as in the test of anchored references.
std::string ref(uint32_t r, uint16_t c, bool relative) {
  return "\x24" + u32(r) + u16(static_cast<uint16_t>(c | (relative ? 0xC000 : 0)));
}
// A text token carries its length in UTF-16 units, not in bytes or characters, so a character
// outside the basic plane counts as two.
std::string str(const std::u16string& s) {
  std::string out = "\x17" + u16(static_cast<uint16_t>(s.size()));
  for (char16_t c : s) out += u16(static_cast<uint16_t>(c));
  return out;
}

const char kRels[] =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "officeDocument\" Target=\"xl/workbook.bin\"/></Relationships>";
const char kBookRels[] =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "worksheet\" Target=\"worksheets/sheet1.bin\"/></Relationships>";
// The relationship has to keep the id rId7, since the link record in the test of every cell kind
// names it. An external link's address is kept here and not in the sheet part.
const char kSheetRels[] =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "hyperlink\" Target=\"https://example.org/spec\" TargetMode=\"External\"/></Relationships>";

// Packs one sheet's records into a complete book. The default strings make index 0 "Shared" and
// index 1 "Rich", the latter flagged as formatted and followed by a count of zero runs. The caller
// supplies whatever goes between the sheet's begin and end records, including the pair 145 and 146
// around the rows, so damaged streams can be passed in unchanged.
void write_book(const std::filesystem::path& file, const std::string& sheet_records, bool date1904 = false,
                const std::string& strings = rec(19, std::string(1, '\0') + wide(u"Shared")) +
                                             rec(19, std::string(1, '\1') + wide(u"Rich") + u32(0))) {
  // The sheet entry's rId1 has to match the id in kBookRels, or the name would lead to no sheet
  // part. The name ends in a non-ASCII letter, so the sheet names and the error texts also show
  // that UTF-16 comes out as UTF-8.
  const std::string book = rec(131, "") + rec(153, u32(date1904 ? 1 : 0)) +
                           rec(156, u32(0) + u32(1) + wide(u"rId1") + wide(u"Bill 1 \u00e9")) + rec(132, "");
  // Styles: one custom date format, the cell formats plain, date, elapsed.
  const std::string styles = rec(44, u16(164) + wide(u"dd/mm/yyyy")) + rec(617, u32(3)) +
                             rec(47, u16(0) + u16(0) + std::string(12, '\0')) +
                             rec(47, u16(0) + u16(164) + std::string(12, '\0')) +
                             rec(47, u16(0) + u16(46) + std::string(12, '\0')) + rec(618, "");
  // The position of a cell format in styles.bin is the style number that cell() takes: 0 is plain,
  // 1 uses the custom format 164 declared there, and 2 uses the built-in elapsed-time format 46.
  // Adding a format before these would shift the numbers the tests pass.
  testing::write_zip(file, {{"_rels/.rels", kRels},
                            {"xl/_rels/workbook.bin.rels", kBookRels},
                            {"xl/workbook.bin", book},
                            {"xl/styles.bin", styles},
                            {"xl/sharedStrings.bin", rec(159, u32(2) + u32(2)) + strings + rec(160, "")},
                            {"xl/worksheets/_rels/sheet1.bin.rels", kSheetRels},
                            {"xl/worksheets/sheet1.bin", rec(129, "") + sheet_records + rec(130, "")}});
}

TEST(XlsbReader, EveryCellKindAndFormulaResult) {
  ScratchDir dir;
  // In the compact number records bit 1 marks an integer and bit 0 a value to divide by 100, with
  // the number in the upper 30 bits: (-1234 << 2) | 3 reads as -12.34. Row 2 begins with a blank
  // cell in column 1, followed by a number in the same column, and the number is what must be
  // read. Of the three link records, the first goes through rId7, the second has no relationship
  // id and uses its location text, and the third names rId99, which kSheetRels lacks.
  const std::string records =
      rec(148, u32(2) + u32(4) + u32(1) + u32(6)) + rec(145, "") + row(2) + rec(1, cell(1)) +
      rec(2, cell(1) + u32((12345u << 2) | 2)) +           // integer
      rec(2, cell(2) + u32((uint32_t(-1234) << 2) | 3)) +  // -12.34, a hundredth of an integer
      rec(5, cell(3, 1) + f64(45000.5)) +                  // a date by its custom format
      rec(5, cell(4, 2) + f64(1.25)) +                     // elapsed time
      rec(7, cell(5) + u32(1)) + rec(6, cell(6) + wide(u"\U0001F600 inline")) + row(3) +
      rec(9, cell(1) + f64(40) + tokens(ref(2, 3, true) + ref(2, 4, false) + "\x05" + "\x1e" + u16(2) + "\x13\x03")) +
      rec(8, cell(2) + wide(u"abc") + tokens(str(u"spec \"a\".pdf") + str(u"abc") + "\x22\x02" + u16(359) + "\x15")) +
      rec(10, cell(3) + "\1" + tokens("\x23" + u32(1))) +
      rec(11, cell(4) + "\x07" + tokens(ref(2, 3, true) + ref(2, 4, true) + "\x05\x1e" + u16(2) + "\x21" + u16(27))) +
      rec(3, cell(5) + "\x2A") + rec(4, cell(6) + std::string(1, '\0')) + row(4) + rec(7, cell(1) + u32(0)) +
      rec(146, "") + rec(494, u32(4) + u32(4) + u32(1) + u32(1) + wide(u"rId7") + wide(u"") + wide(u"") + wide(u"")) +
      rec(494, u32(3) + u32(3) + u32(6) + u32(6) + u32(0xFFFFFFFF) + wide(u"'Bill 1'!A1") + wide(u"") + wide(u"")) +
      rec(494, u32(2) + u32(2) + u32(2) + u32(2) + wide(u"rId99") + wide(u"") + wide(u"") + wide(u""));
  // The date flag is set to true here so that the 1904 setting is read from the workbook record;
  // the other books in this group leave it at false.
  write_book(dir / "book.xlsb", records, true);
  auto book = WorkbookReader::open(dir / "book.xlsb");
  ASSERT_TRUE(book) << book.error().message;
  EXPECT_TRUE(book->date1904());
  EXPECT_EQ(book->sheet_names(), std::vector<std::string>{"Bill 1 \u00e9"});
  auto sheet = book->read_sheet(0);
  ASSERT_TRUE(sheet) << sheet.error().message;
  // Formula cells show their stored results, not computed ones: cell 3:1 gives 40, although
  // D3*$E$3+-2 over the 45000.5 and 1.25 in row 2 would come to something quite different. Cell
  // 3:3 keeps its TRUE even though its tokens give no text.
  const std::vector<std::string> want = {"2:1=n:12345.000000",    "2:2=n:-12.340000", "2:3=date:45000.500000",
                                         "2:4=duration:1.250000", "2:5=text:Rich",    "2:6=text:\U0001F600 inline",
                                         "3:1=n:40.000000",       "3:2=text:abc",     "3:3=TRUE",
                                         "3:4=error:Div0",        "3:5=error:NA",     "3:6=FALSE",
                                         "4:1=text:Shared"};
  EXPECT_EQ(cells_of(*sheet), want);
  // The link on cell 2:2 must be absent, since its id resolves to nothing; the cell itself still
  // reads. The internal link keeps its location text as written, quotes included.
  EXPECT_EQ(sheet->links, (SheetLinks{{{4, 1}, "https://example.org/spec"}, {{3, 6}, "'Bill 1'!A1"}}));
  // Formula texts as .xlsx stores them; one naming a defined name gives none.
  std::vector<std::string> formulas;
  const FormulaRange& f = sheet->formulas;
  for (uint32_t r = 0; r < f.height(); ++r) {
    for (const auto* c = f.row_begin(r); c != f.row_end(r); ++c) {
      formulas.push_back(std::to_string(c->row) + ":" + std::to_string(c->col) + "=" + c->value);
    }
  }
  // The tokens are in postfix order. For 3:1, the product comes first, then the integer 2, its
  // minus sign and the plus, giving D3*$E$3+-2. In 3:2 the outer brackets come from a token of
  // their own, and the quotes inside the text are doubled.
  EXPECT_EQ(formulas, (std::vector<std::string>{"3:1=D3*$E$3+-2", "3:2=(HYPERLINK(\"spec \"\"a\"\".pdf\",\"abc\"))",
                                                "3:4=ROUND(D3*E3,2)"}));
}

// A short record is its long form without the column: the column after the
// previous cell record of its row, whatever kind that was, or the row's first
// when it is the first of its row.
TEST(XlsbReader, ShortRecordsTakeTheColumnAfterThePreviousCell) {
  ScratchDir dir;
  // A short record starts with its style, as there is no column to store. Row 2 starts at column 3
  // with a full record, so the short ones after it take 4 to 11; the blank at 10 gives no value
  // yet still moves the count on. In row 3 the first short cell takes column 0, and a full blank
  // at 5 puts the next one at 6.
  const std::string records =
      rec(145, "") + row(2) + rec(5, cell(3) + f64(1.5)) + rec(13, u32(0) + u32((7u << 2) | 2)) +
      rec(18, u32(0) + u32(1)) + rec(17, u32(0) + wide(u"inline")) + rec(15, u32(0) + "\1") + rec(14, u32(0) + "\x07") +
      rec(16, u32(1) + f64(45000)) + rec(12, u32(0)) + rec(16, u32(0) + f64(2.5)) + row(3) +
      rec(13, u32(0) + u32((1u << 2) | 2)) + rec(1, cell(5)) + rec(13, u32(0) + u32((2u << 2) | 2)) +
      rec(9, cell(9) + f64(40) + tokens("\x1e" + u16(40))) + rec(16, u32(0) + f64(3.25)) +
      rec(62, cell(13) + "\1" + wide(u"rich text") + u32(0)) + rec(17, u32(0) + wide(u"after rich")) + row(5) +
      rec(15, u32(0) + std::string(1, '\0')) + rec(146, "");
  write_book(dir / "book.xlsb", records);
  auto book = WorkbookReader::open(dir / "book.xlsb");
  ASSERT_TRUE(book) << book.error().message;
  auto sheet = book->read_sheet(0);
  ASSERT_TRUE(sheet) << sheet.error().message;
  // There is no entry for 2:10, the short blank, while 2:11 proves that it was counted. 3:10 and
  // 3:14 prove that a formula cell and a rich-text cell also move the column on, and 5:0 that the
  // count starts again with a new row.
  EXPECT_EQ(cells_of(*sheet),
            (std::vector<std::string>{"2:3=n:1.500000", "2:4=n:7.000000", "2:5=text:Rich", "2:6=text:inline",
                                      "2:7=TRUE", "2:8=error:Div0", "2:9=date:45000.000000", "2:11=n:2.500000",
                                      "3:0=n:1.000000", "3:6=n:2.000000", "3:9=n:40.000000", "3:10=n:3.250000",
                                      "3:13=text:rich text", "3:14=text:after rich", "5:0=FALSE"}));
  // The null check guards the dereference below. The formula is the bare integer token 40, so its
  // text is "40", read from the tokens and not from the stored result, which happens to be the
  // same number.
  ASSERT_NE(sheet->formulas.at_sheet(3, 9), nullptr);
  EXPECT_EQ(*sheet->formulas.at_sheet(3, 9), "40");
}

// Bit 14 of a reference's column word marks the column relative, bit 15
// the row.
TEST(XlsbReader, FormulaReferencesKeepWhatIsAnchored) {
  // Takes the raw column word, so a case can set bits 14 and 15 separately. For example, 0x4007 is
  // column 7 with the column relative and the row anchored, which at row 0 renders as H$1; 0x8001
  // at row 9 is $B10.
  auto at = [](uint32_t r, uint16_t col_word) { return "\x24" + u32(r) + u16(col_word); };
  // The token for a sum over one argument; it follows its operand, as other operators do.
  const std::string sum = "\x19\x10" + u16(0);
  // An area token stores both rows first and then both column words, and each word holds the
  // anchors of its own corner. Rows 1 and 3 with 0x4003 and 0x8005 thus give D$2:$F4, so mixing up
  // the corners or the two bits would show in the text.
  const struct {
    std::string tokens;
    const char* text;
  } cases[] = {
      {at(2, 0xC003), "D3"},
      {at(2, 0x4003), "D$3"},
      {at(2, 0x8003), "$D3"},
      {at(2, 0x0003), "$D$3"},
      {at(0, 0x4007) + at(9, 0x8001) + "\x05", "H$1*$B10"},
      {"\x25" + u32(1) + u32(3) + u16(0x4003) + u16(0x8005) + sum, "SUM(D$2:$F4)"},
      {"\x25" + u32(1) + u32(3) + u16(0x8003) + u16(0x4005) + sum, "SUM($D2:F$4)"},
  };
  std::string records = rec(145, "");
  std::vector<std::string> want;
  // Each case gets a row of its own, and the row number is the key in both lists, so a case that
  // gives no text shows up as a missing entry instead of shifting the rest.
  for (uint32_t i = 0; i < std::size(cases); ++i) {
    records += row(i) + rec(9, cell(0) + f64(1) + tokens(cases[i].tokens));
    want.push_back(std::to_string(i) + "=" + cases[i].text);
  }
  ScratchDir dir;
  write_book(dir / "book.xlsb", records + rec(146, ""));
  auto book = WorkbookReader::open(dir / "book.xlsb");
  ASSERT_TRUE(book) << book.error().message;
  auto sheet = book->read_sheet(0);
  ASSERT_TRUE(sheet) << sheet.error().message;
  std::vector<std::string> got;
  for (uint32_t r = 0; r < sheet->formulas.height(); ++r) {
    for (const auto* c = sheet->formulas.row_begin(r); c != sheet->formulas.row_end(r); ++c) {
      got.push_back(std::to_string(c->row) + "=" + c->value);
    }
  }
  EXPECT_EQ(got, want);
}

// ---- one BoQ from two kinds of writer ----

using testing::XlsbCells;
using testing::XlsbFormula;
using testing::XlsbValue;

// Two bills: amounts as formulas with their results, a quantity that is not
// a number and a bill whose amounts do not add up, so the preview has
// findings to agree on. `spacer` leaves an empty column after the
// descriptions.
struct BoqBook {
  std::vector<testing::XlsbSheet> sheets;
  // Folding the sheet into the row keeps one map for both bills: the amount in row 1 of the second
  // sheet is stored under row 1001. The keys stay distinct as long as a sheet has fewer than 1000
  // rows.
  std::map<CellPosition, std::string> formulas;  // per sheet index * 1000 + row, col
};

// Builds the cells with their tokens and, side by side, the formula texts that xlsx_twin needs, so
// both formats come from one source. With the spacer, quantity, rate and amount move from columns
// 3, 4 and 5 to 4, 5 and 6, and the formulas move with them.
BoqBook boq_book(bool spacer) {
  const uint16_t gap = spacer ? 1 : 0;
  const uint16_t qty = 3 + gap, rate = 4 + gap, amount = 5 + gap;
  auto ref = [](uint32_t r, uint16_t c) { return "\x24" + u32(r) + u16(static_cast<uint16_t>(c | 0xC000)); };
  BoqBook book;
  auto line = [&](size_t sheet, uint32_t r, std::vector<XlsbValue> cells, std::optional<double> product) {
    // With a gap of 0 the insert adds nothing. The size check lets the empty row through, for
    // which begin() + 3 would lie past the end.
    if (cells.size() > 3) cells.insert(cells.begin() + 3, gap, std::monostate{});
    if (product) {
      // The formula is appended, so it lands in the amount column only when the row was given its
      // five cells from item to rate. For the first item the tokens and the text both say D2*E2,
      // with the stored result 40 * 125.5 = 5020.
      cells.push_back(XlsbFormula{*product, ref(r, qty) + ref(r, rate) + "\x05"});
      book.formulas[{sheet * 1000 + r, amount}] = cell_reference({r, qty}) + "*" + cell_reference({r, rate});
    }
    book.sheets[sheet].rows.push_back(std::move(cells));
  };
  const std::vector<XlsbValue> header = {"Item", "Description", "Unit", "Qty", "Rate", "Amount"};
  book.sheets.push_back({"Bill 1"});
  line(0, 0, header, std::nullopt);
  line(0, 1, {"1.1", "Excavation to reduced level", "m3", 40.0, 125.5}, 5020);
  line(0, 2, {"1.2", "Blinding concrete 50 mm", "m2", 120.0, 18.25}, 2190);
  line(0, 3, {"1.3", "Reinforced concrete in footings", "m3", 15.5, 520.0}, 8060);
  // The text in the quantity column leaves nothing to multiply, so this item has no amount. It is
  // the row the first finding points at.
  line(0, 4, {"1.4", "Formwork to sides of footings", "m2", std::string("approx."), 45.0}, std::nullopt);
  line(0, 5, {}, std::nullopt);
  // The total row is put together by hand because its formula is a sum over an area, not the
  // product that the helper appends. The gap is inserted at the same place, so the sum ends up
  // under the amounts.
  std::vector<XlsbValue> total = {std::monostate{}, "Total carried to summary", std::monostate{}, std::monostate{},
                                  std::monostate{}};
  total.insert(total.begin() + 3, gap, std::monostate{});
  // The area covers zero-based rows 1 to 4, which is F2:F5 without the spacer and G2:G5 with it.
  // The stored result is 5020 + 2190 + 8060 = 15270; the item without an amount adds nothing.
  total.push_back(
      XlsbFormula{15270, "\x25" + u32(1) + u32(4) + u16(amount | 0xC000) + u16(amount | 0xC000) + "\x19\x10" + u16(0)});
  book.sheets[0].rows.push_back(total);
  // The key's row 6 is the total's place after the header, four items and the empty row. A row
  // added above it has to change this key, and a new item also the area's last row.
  book.formulas[{6, amount}] = "SUM(" + cell_reference({1, amount}) + ":" + cell_reference({4, amount}) + ")";
  book.sheets.push_back({"Bill 2"});
  line(1, 0, header, std::nullopt);
  line(1, 1, {"2.1", "Blockwork walls 200 mm", "m2", 310.0, 38.0}, 11780);
  // The amount is a plain number that disagrees with its factors: 24 * 55.75 is 1338, while the
  // cell says 1400. This is what makes the second bill's computed and stated sums differ.
  line(1, 2, {"2.2", "Lintels, precast", "nr", 24.0, 55.75, 1400.0}, std::nullopt);
  return book;
}

// The same book as .xlsx, with inline texts and the formulas' texts.
testing::Members xlsx_twin(const BoqBook& book) {
  std::vector<testing::XlsxSheet> sheets;
  for (size_t s = 0; s < book.sheets.size(); ++s) {
    std::string xml;
    const auto& rows = book.sheets[s].rows;
    // Empty cells match none of the branches and write no element, but the column still advances,
    // so the references of later cells stay right.
    for (uint32_t r = 0; r < rows.size(); ++r) {
      xml += "<row r=\"" + std::to_string(r + 1) + "\">";
      for (uint32_t c = 0; c < rows[r].size(); ++c) {
        const std::string at = cell_reference({r, c});
        char number[32];
        // The text goes into the XML as it stands, so texts added to boq_book must not contain
        // characters such as & or <.
        if (const auto* text = std::get_if<std::string>(&rows[r][c])) {
          xml += "<c r=\"" + at + "\" t=\"inlineStr\"><is><t>" + *text + "</t></is></c>";
        } else if (const auto* d = std::get_if<double>(&rows[r][c])) {
          // Seventeen significant digits bring a double back exactly, so the twin holds the same
          // numbers as the binary records. The longest such output fits the 32-byte buffer.
          std::snprintf(number, sizeof number, "%.17g", *d);
          xml += "<c r=\"" + at + "\"><v>" + number + "</v></c>";
        } else if (const auto* f = std::get_if<XlsbFormula>(&rows[r][c])) {
          std::snprintf(number, sizeof number, "%.17g", f->result);
          // The map's at() throws when a formula cell has no text stored under its key, so a
          // formula added to boq_book without its text ends the test at once.
          xml += "<c r=\"" + at + "\"><f>" + book.formulas.at({s * 1000 + r, c}) + "</f><v>" + number + "</v></c>";
        }
      }
      xml += "</row>";
    }
    sheets.push_back({book.sheets[s].name, xml});
  }
  return testing::xlsx_members(sheets);
}

// A web spreadsheet library writes a cell right after another of its row as
// a short record; its book previews the rows, bills and findings of the book
// a desktop program writes in full records, and of the .xlsx copy. So does a
// book with an empty column between its columns.
TEST(XlsbReader, ShortRecordBooksPreviewAsTheirTwins) {
  ScratchDir dir;
  // The twin is built without the spacer and serves as the reference for all the books below,
  // including those with the extra column.
  testing::write_zip(dir / "twin.xlsx", xlsx_twin(boq_book(false)));
  auto twin = read_boq_workbook(dir / "twin.xlsx");
  ASSERT_TRUE(twin) << twin.error().message;
  ASSERT_EQ(twin->bills.size(), 2u);
  // The six rows are the four items of the first bill and the two of the second; headers, the
  // empty row and the total are not among them.
  EXPECT_EQ(twin->rows.size(), 6u);
  EXPECT_EQ(twin->bills[0].computed, "15270.00");
  EXPECT_EQ(twin->bills[0].stated, "15270.00");
  // Computed is 11780 + 1338 = 13118 and stated is 11780 + 1400 = 13180. In the first bill both
  // are 15270, so the two cases together show a match and a mismatch.
  EXPECT_EQ(twin->bills[1].computed, "13118.00");
  EXPECT_EQ(twin->bills[1].stated, "13180.00");
  ASSERT_EQ(twin->findings.size(), 2u);
  EXPECT_EQ(twin->findings[0].area, "Bill 1 row 5");
  EXPECT_EQ(twin->rows[2].qty, "15.5");
  EXPECT_EQ(twin->rows[2].rate, "520");
  const struct {
    const char* file;
    bool spacer;
    testing::XlsbOptions options;
  } books[] = {
      {"full.xlsb", false, {XlsbCells::Full, true}},           {"short.xlsb", false, {XlsbCells::Short, true}},
      {"short-inline.xlsb", false, {XlsbCells::Short, false}}, {"spacer-full.xlsb", true, {XlsbCells::Full, true}},
      {"spacer-short.xlsb", true, {XlsbCells::Short, false}},
  };
  for (const auto& b : books) {
    SCOPED_TRACE(b.file);
    testing::write_xlsb(dir / b.file, boq_book(b.spacer).sheets, b.options);
    auto preview = read_boq_workbook(dir / b.file);
    ASSERT_TRUE(preview) << preview.error().message;
    // Comparing the JSON covers rows, bills and findings in one step. It also means that the
    // preview can't carry anything that depends on the file's name or on column positions, or the
    // spacer books would differ from the twin.
    EXPECT_EQ(write_import_preview_json(*preview), write_import_preview_json(*twin));
  }
}

TEST(XlsbReader, DamagedOrHostilePartsAreRefusedInWords) {
  struct Case {
    const char* name;
    std::string records;
    const char* error;  // expected start of the sheet's error, after the prefix
  };
  // A record type followed by a length in 7-bit groups, low group first, with the top bit set on
  // the bytes that have a successor. These four bytes give 0x0FFFFFFF, or 268435455, the largest
  // length this form can state, with no such body behind it.
  const std::string huge_length = std::string("\x05\xFF\xFF\xFF\x7F", 5);
  // The first case keeps 8 bytes of a record whose body alone takes 16. Column 16383 is the last
  // one a sheet has, so the short record after it would land on 16384. String index 2 is the first
  // one out of range, as the book has two strings. Messages count from one: the cell at row 4 is
  // reported as row 5.
  const Case cases[] = {
      {"cut short", rec(145, "") + row(0) + rec(5, cell(0) + f64(1)).substr(0, 8),
       "xl/worksheets/sheet1.bin: a record is cut short"},
      {"too long", huge_length, "xl/worksheets/sheet1.bin: a record is larger than can be read"},
      {"short cell", row(0) + rec(5, cell(0) + "\1\2"), "a damaged cell in Bill 1 \u00e9 at row 1"},
      {"far column", row(0) + rec(5, cell(20000) + f64(1)), "cell reference beyond the sheet's limits in Bill 1"},
      {"far row", row(2000000) + rec(5, cell(0) + f64(1)), "cell reference beyond the sheet's limits in Bill 1"},
      {"string index", row(0) + rec(7, cell(0) + u32(2)), "shared string index out of range in cell 1:1"},
      {"long text", row(0) + rec(6, cell(0) + u32(1000) + "ab"), "a damaged cell in Bill 1"},
      {"short cell", row(0) + rec(16, u32(0) + "\1\2"), "a damaged cell in Bill 1 \u00e9 at row 1"},
      {"short cell without its style", row(4) + rec(12, "\1\2"), "a damaged cell in Bill 1 \u00e9 at row 5"},
      {"short cell past the last column", row(0) + rec(5, cell(16383) + f64(1)) + rec(16, u32(0) + f64(2)),
       "cell reference beyond the sheet's limits in Bill 1"},
      {"short string index", row(0) + rec(18, u32(0) + u32(2)), "shared string index out of range in cell 1:1"},
      {"short long text", row(0) + rec(17, u32(0) + u32(1000) + "ab"), "a damaged cell in Bill 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    write_book(dir / "book.xlsb", c.records);
    auto book = WorkbookReader::open(dir / "book.xlsb");
    // The damage sits in the sheet part, which is not read until read_sheet, so opening still
    // succeeds and the refusal belongs to the sheet.
    ASSERT_TRUE(book) << book.error().message;
    auto sheet = book->read_sheet(0);
    ASSERT_FALSE(sheet);
    // rfind with position 0 tests for a prefix, so cases may give just the start of the message;
    // several stop at "in Bill 1" and leave out the rest of the sheet's name and the row.
    EXPECT_EQ(sheet.error().message.rfind(std::string("Xlsb error: ") + c.error, 0), 0u) << sheet.error().message;
  }
  ScratchDir dir;
  // The string has its flag byte but two of the four bytes of its length. Shared strings are read
  // on opening, so here it is the book and not a sheet that is refused, even though the sheet is
  // empty and uses no string.
  write_book(dir / "book.xlsb", "", false, rec(19, std::string("\0\xFF\xFF", 3)));
  auto strings = WorkbookReader::open(dir / "book.xlsb");
  ASSERT_FALSE(strings);
  EXPECT_EQ(strings.error().message, "Xlsb error: xl/sharedStrings.bin: a shared string is damaged");
  testing::write_bytes(dir / "junk.xlsb", "not a zip archive");
  auto junk = WorkbookReader::open(dir / "junk.xlsb");
  ASSERT_FALSE(junk);
  // A file that is no archive at all is still reported with the prefix of the binary format, ahead
  // of any look at its parts.
  EXPECT_EQ(junk.error().message.rfind("Xlsb error: the file is not a valid OOXML (zip) archive", 0), 0u);
}

}  // namespace
}  // namespace corvane
