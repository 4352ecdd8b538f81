// The shared workbook-writing helpers: sheet names, width estimates, column
// widths, A1 references, cleaning, errors and reading rows back as texts.
#include "export/xlsx.h"

#include <gtest/gtest.h>
#include <utility>

#include <cmath>
#include <limits>
#include <map>
#include <pugixml.hpp>

#include "import/zip_members.h"
#include "support/spreadsheet_fixtures.h"
#include "util/text.h"

namespace corvane {
namespace {

using testing::ScratchDir;

// The rows of the table don't affect each other, while the names inside a row do. In the row with
// 31 letters N twice, the suffix " (2)" takes four characters, so the second name keeps 27 letters
// to stay at 31.
TEST(UniqueSheetName, CleansReplacesTrimsAndNumbers) {
  struct Case {
    std::vector<std::string> asked;  // asked in order, sharing one set
    std::vector<std::string> given;
  };
  const std::string name31(31, 'N');
  const std::string name40 = "0123456789012345678901234567890123456789";
  // Each letter takes two bytes in UTF-8, 80 bytes in all, so a limit counted in bytes would cut
  // at a different place from one counted in characters.
  const std::string arabic40 = [] {
    std::string s;
    for (int i = 0; i < 40; ++i) s += "\u0628";
    return s;
  }();
  const Case cases[] = {
      {{"Bill 1: Site/works"}, {"Bill 1- Site-works"}},
      {{"   "}, {"Sheet"}},
      {{"'''"}, {"Sheet"}},
      {{"[x]"}, {"-x-"}},
      {{"a*b?c\\d"}, {"a-b-c-d"}},
      {{"  'quoted'  "}, {"quoted"}},
      {{"it's"}, {"it's"}},
      {{"tab\there"}, {"tabhere"}},
      {{name40}, {name40.substr(0, 31)}},
      {{arabic40}, {utf8_prefix(arabic40, 31)}},
      {{"Summary", "Summary", "Summary"}, {"Summary", "Summary (2)", "Summary (3)"}},
      {{name31, name31}, {name31, std::string(27, 'N') + " (2)"}},
      {{"Sheet", ""}, {"Sheet", "Sheet (2)"}},
      // The workbook format treats names that differ only in case as equal.
      {{"Summary", "SUMMARY", "summary"}, {"Summary", "SUMMARY (2)", "summary (3)"}},
      {{"\u00c4rger", "\u00e4rger"}, {"\u00c4rger", "\u00e4rger (2)"}},
      // Cutting at 31 characters must not leave an apostrophe at the end.
      {{std::string(30, 'x') + "'tail"}, {std::string(30, 'x')}},
  };
  for (const Case& c : cases) {
    // A fresh set per row; with a shared one, "Summary" in a later row would already come back
    // numbered.
    std::set<std::string> used;
    for (size_t i = 0; i < c.asked.size(); ++i) {
      EXPECT_EQ(unique_sheet_name(c.asked[i], used), c.given[i]) << "asked " << c.asked[i] << " #" << i;
    }
    // One entry per call, also when the asked name was replaced or numbered. A name returned but
    // not recorded could be given out twice.
    EXPECT_EQ(used.size(), c.asked.size());
  }
}

// Here the writing library judges the names. One set and one workbook serve the whole list, so
// names that only collide after cleaning are met too: "'''" becomes "Sheet" and the empty name
// after it "Sheet (2)".
TEST(UniqueSheetName, EveryNameItGivesIsAcceptedByTheWriter) {
  ScratchDir dir;
  XlsxWorkbook wb = new_workbook(dir / "names.xlsx");
  std::set<std::string> used;
  const char* asked[] = {"Data",
                         "DATA",
                         "data",
                         "Bill 1: Site/works",
                         "'''",
                         "",
                         "[x]",
                         "x'''''''''''''''''''''''''''''''''y",
                         "Summary",
                         "summary",
                         "\u00c4rger",
                         "\u00e4rger",
                         "History of works"};
  for (const char* text : asked) {
    // Reset for each name, so that the failure text belongs to this name and not to an earlier
    // one.
    lxw_error e = LXW_NO_ERROR;
    std::string name = unique_sheet_name(text, used);
    EXPECT_NE(add_worksheet(wb, name, e), nullptr) << name << ": " << lxw_strerror(e);
    EXPECT_LE(count_scalars(name), 31u);
    // Calling front() and back() needs a name that isn't empty, which holds because a name with
    // nothing left after cleaning becomes "Sheet".
    EXPECT_NE(name.front(), '\'');
    EXPECT_NE(name.back(), '\'');
  }
  EXPECT_EQ(wb.save(), LXW_NO_ERROR);
}

// The estimate is 1.1 per character of the longest line plus 2: "cdef" gives 4 * 1.1 + 2 = 6.4,
// and an empty text just the 2.
TEST(LongestLineChars, EstimatesTheWidestLine) {
  const std::pair<std::string, double> cases[] = {
      {"", 2},
      {"abc", 5.3},
      {"ab\ncdef", 6.4},
      {std::string(100, 'x'), 112},
      {"abc\n", 5.3},                           // a trailing line feed adds an empty line
      {"\r\r\r", 5.3},                          // a carriage return is an ordinary character
      {"\u0623\u0639\u0645\u0627\u0644", 7.5},  // characters, not bytes
  };
  for (const auto& [text, width] : cases) EXPECT_DOUBLE_EQ(longest_line_chars(text), width) << text;
}

// Rows and columns count from 0, while the reference counts rows from 1. The letters have no zero
// digit: ZZ is 26 * 26 + 26 = 702nd, thus index 701, and index 702 needs a third letter. The last
// case is the bottom right cell of the largest sheet the format allows.
TEST(CellRef, BijectiveColumnLetters) {
  struct Case {
    uint32_t row;
    uint16_t col;
    const char* ref;
  };
  for (const Case& c : {Case{0, 0, "A1"}, Case{9, 25, "Z10"}, Case{0, 26, "AA1"}, Case{0, 701, "ZZ1"},
                        Case{0, 702, "AAA1"}, Case{4, 27, "AB5"}, Case{1048575, 16383, "XFD1048576"}}) {
    EXPECT_EQ(cell_ref(c.row, c.col), c.ref);
  }
}

TEST(CleanCellText, DropsControlCharactersButKeepsLineFeeds) {
  // The space after \x7f ends the hex escape, which would otherwise take the "e" as another digit.
  // U+0085 and U+009F belong to the control range that ends just before U+00A0, so the no-break
  // space stays.
  EXPECT_EQ(clean_cell_text("a\tb\nc\rd\x7f e\u0085f\u00a0g\u009f"), "ab\ncd ef\u00a0g");
  // The UTF-8 form of these letters contains the bytes 0x85 and 0x84. A filter working on bytes
  // instead of characters would take them for control characters and break the text.
  EXPECT_EQ(clean_cell_text("\u0623\u0639\u0645\u0627\u0644"), "\u0623\u0639\u0645\u0627\u0644");
  EXPECT_EQ(clean_cell_text(""), "");
}

// A reader of the format turns _x0041_ into "A", so text that merely looks like this has its first
// underscore written as _x005F_. Only an underscore, a small x, four hex digits of either case and
// a closing underscore count; the last row has near misses that stay as they are.
TEST(CleanCellText, EscapesLiteralCharacterEscapes) {
  const std::pair<const char*, const char*> cases[] = {
      {"code _x0041_ here", "code _x005F_x0041_ here"},
      {"_x00aF__x0009_", "_x005F_x00aF__x005F_x0009_"},
      {"_x41_ and _x00G1_ and _x0041", "_x41_ and _x00G1_ and _x0041"},
  };
  for (const auto& [text, written] : cases) EXPECT_EQ(clean_cell_text(text), written) << text;
}

TEST(WorkbookWriteError, UsesTheLibrarysText) {
  CommandError e = workbook_write_error(LXW_ERROR_SHEETNAME_ALREADY_USED);
  EXPECT_EQ(e.kind, ErrorKind::Database);
  EXPECT_EQ(e.message, std::string("Could not write the workbook: ") + lxw_strerror(LXW_ERROR_SHEETNAME_ALREADY_USED));
}

// Column widths as the written sheet stores them.
std::map<int, double> stored_widths(const std::filesystem::path& file) {
  ZipArchive::OpenError oe;
  auto zip = ZipArchive::open(file, oe);
  std::map<int, double> widths;
  // An archive that can't be opened gives an empty map, which the caller's check of the size
  // reports.
  if (!zip) return widths;
  auto xml = zip->read("xl/worksheets/sheet1.xml");
  pugi::xml_document doc;
  doc.load_string(xml->c_str());
  for (pugi::xml_node col : doc.child("worksheet").child("cols").children("col")) {
    // One col element can cover a run of columns, with both ends included and counted from 1. The
    // run is spread out here and keyed from 0, as SheetWriter counts.
    for (int c = col.attribute("min").as_int(); c <= col.attribute("max").as_int(); ++c) {
      widths[c - 1] = col.attribute("width").as_double();
    }
  }
  return widths;
}

TEST(SheetWriter, TracksWidthsAndCapsThemWhenApplied) {
  ScratchDir dir;
  const auto file = dir / "widths.xlsx";
  XlsxWorkbook wb = new_workbook(file);
  WorkbookFormats f = build_workbook_formats(wb);
  lxw_error e = LXW_NO_ERROR;
  lxw_worksheet* ws = add_worksheet(wb, "Widths", e);
  ASSERT_NE(ws, nullptr);
  SheetWriter sheet;
  // Title and headers take rows 0 and 1, so data starts at row 2. The title doesn't count towards
  // the first column's width, or that would be far above 8.
  ASSERT_EQ(begin_sheet(ws, f, "A title far longer than any column would be wide", {"Qty", "Done\nquantity"}, sheet),
            LXW_NO_ERROR);
  ASSERT_EQ(sheet.widths.size(), 2u);
  EXPECT_DOUBLE_EQ(sheet.widths[0], 8);     // 5.3 is below the start width
  EXPECT_DOUBLE_EQ(sheet.widths[1], 10.8);  // the longer of the two lines

  // Column 5 lies beyond the two tracked so far. The list grows to reach it, and the skipped
  // columns 2 to 4 get the start width.
  ASSERT_EQ(write_text_cell(sheet, 2, 5, "abc"), LXW_NO_ERROR);
  ASSERT_EQ(sheet.widths.size(), 6u);
  for (int c = 2; c <= 4; ++c) EXPECT_DOUBLE_EQ(sheet.widths[c], 8);

  // Numbers get 3 more than text of the same length: ten characters give 16 instead of 13.
  ASSERT_EQ(write_number_cell(sheet, 2, 2, Decimal::from_scaled(123456789, 2), f.money_format), LXW_NO_ERROR);
  EXPECT_DOUBLE_EQ(sheet.widths[2], 10 * 1.1 + 2 + 3);  // "1234567.89"
  ASSERT_EQ(write_formula_cell(sheet, 3, 3, "=C3*2", Decimal::from_scaled(-125, 1), f.money_format), LXW_NO_ERROR);
  EXPECT_DOUBLE_EQ(sheet.widths[3], 5 * 1.1 + 2 + 3);  // "-12.5"
  // The tracked width may exceed the limit; the cap of 70 comes in only when the widths are
  // applied.
  ASSERT_EQ(write_text_cell(sheet, 4, 4, std::string(100, 'w')), LXW_NO_ERROR);
  EXPECT_DOUBLE_EQ(sheet.widths[4], 112);
  ASSERT_EQ(write_text_cell(sheet, 5, 0, "short"), LXW_NO_ERROR);
  EXPECT_DOUBLE_EQ(sheet.widths[0], 8);  // widths never shrink

  // The widths must be applied before the save, which writes the sheet's XML. The writer is moved
  // from here, so nothing below uses it.
  ASSERT_EQ(apply_column_widths(std::move(sheet)), LXW_NO_ERROR);
  ASSERT_EQ(wb.save(), LXW_NO_ERROR);
  auto w = stored_widths(file);
  ASSERT_EQ(w.size(), 6u);
  // The writer stores a character width plus its padding (8 -> 8.71).
  EXPECT_NEAR(w[0], 8.71, 0.01);
  EXPECT_NEAR(w[2], 16.71, 0.01);
  for (int c : {0, 5}) EXPECT_DOUBLE_EQ(w[c], w[0]);
  EXPECT_NEAR(w[4], 70.71, 0.01);  // 112 capped at 70
}

TEST(SheetWriter, NewerFunctionsAreStoredWithTheirPrefix) {
  // Function names match in any letter case and keep the case they had. Names inside a string or a
  // quoted sheet name are left alone, FILTER takes a second prefix, and a formula that already
  // carries a prefix is stored as given, even its bare STDEV.P.
  const std::pair<std::string, std::string> cases[] = {
      {"ROUND(D3*E3,2)", "ROUND(D3*E3,2)"},
      {"SUMIF(H3:H5,0,F3:F5)+SUMPRODUCT(A1:A2,B1:B2)+MIN(A1,B1)",
       "SUMIF(H3:H5,0,F3:F5)+SUMPRODUCT(A1:A2,B1:B2)+MIN(A1,B1)"},
      {"IF(ROUND(C5,2)=0,0,C3/C5)", "IF(ROUND(C5,2)=0,0,C3/C5)"},
      {"STDEV.S(B1:B10)", "_xlfn.STDEV.S(B1:B10)"},
      {"IFERROR(XLOOKUP(A1,B1:B3,C1:C3),T.DIST.2T(A1,2))",
       "IFERROR(_xlfn.XLOOKUP(A1,B1:B3,C1:C3),_xlfn.T.DIST.2T(A1,2))"},
      {"concat(A1,\"ACOT(\")", "_xlfn.concat(A1,\"ACOT(\")"},
      {"'ACOT (2)'!A1+ACOT(1)", "'ACOT (2)'!A1+_xlfn.ACOT(1)"},
      {"FILTER(A1:A5,A1:A5>0)", "_xlfn._xlws.FILTER(A1:A5,A1:A5>0)"},
      {"_xlfn.STDEV.S(A1:A2)+STDEV.P(A1:A2)", "_xlfn.STDEV.S(A1:A2)+STDEV.P(A1:A2)"},
  };
  ScratchDir dir;
  const auto file = dir / "formulas.xlsx";
  XlsxWorkbook wb = new_workbook(file);
  WorkbookFormats f = build_workbook_formats(wb);
  lxw_error e = LXW_NO_ERROR;
  SheetWriter sheet;
  ASSERT_EQ(begin_sheet(add_worksheet(wb, "Formulas", e), f, "Title", {"A"}, sheet), LXW_NO_ERROR);
  uint32_t row = 2;
  for (const auto& c : cases) {
    ASSERT_EQ(write_formula_cell(sheet, row++, 0, c.first, Decimal(1), f.money_format), LXW_NO_ERROR);
  }
  ASSERT_EQ(wb.save(), LXW_NO_ERROR);

  ZipArchive::OpenError oe;
  auto zip = ZipArchive::open(file, oe);
  ASSERT_TRUE(zip);
  pugi::xml_document doc;
  doc.load_string(zip->read("xl/worksheets/sheet1.xml")->c_str());
  std::map<std::string, std::string> stored;
  for (pugi::xml_node r : doc.child("worksheet").child("sheetData").children("row")) {
    // A cell without a formula gives an empty text, so a formula that was lost shows up as a
    // mismatch below.
    for (pugi::xml_node c : r.children("c")) stored[c.attribute("r").value()] = c.child("f").text().get();
  }
  // The same rows as written above, now counted from 1: index 2 is A3.
  row = 3;
  for (const auto& c : cases) EXPECT_EQ(stored["A" + std::to_string(row++)], c.second) << c.first;
}

TEST(SheetWriter, WriterErrorsComeBackUnchanged) {
  ScratchDir dir;
  XlsxWorkbook wb = new_workbook(dir / "errors.xlsx");
  WorkbookFormats f = build_workbook_formats(wb);
  lxw_error e = LXW_NO_ERROR;
  lxw_worksheet* ws = add_worksheet(wb, "Errors", e);
  SheetWriter sheet;
  ASSERT_EQ(begin_sheet(ws, f, "Title", {"A"}, sheet), LXW_NO_ERROR);
  // LXW_ROW_MAX is the number of rows, so as an index from 0 it is the first one outside the
  // sheet.
  EXPECT_EQ(write_text_cell(sheet, LXW_ROW_MAX, 0, "x"), LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
  EXPECT_EQ(sheet.widths.size(), 1u);                  // a failed write changes no width
  EXPECT_EQ(add_worksheet(wb, "errors", e), nullptr);  // the name is taken, whatever its case
  EXPECT_EQ(e, LXW_ERROR_SHEETNAME_ALREADY_USED);
  EXPECT_EQ(add_worksheet(wb, "a:b", e), nullptr);
  EXPECT_EQ(e, LXW_ERROR_INVALID_SHEETNAME_CHARACTER);
}

// Counts pieces, not characters, since a piece may be several bytes long, which the repeating
// constructor of std::string can't do.
std::string repeated(std::string_view piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// A text longer than a cell holds is cut between whole characters to the
// cell's 32,767 UTF-16 units, ending with "…", so the workbook is still written.
TEST(SheetWriter, TextLongerThanACellIsCutToFit) {
  const std::string emoji = "\U0001F600";  // two UTF-16 units, four UTF-8 bytes
  struct Case {
    const char* name;
    std::string text;
    std::string read_back;
  };
  // In the last case one "_x0041_" is stored as 7 + 6 = 13 characters. 2520 of them take 32,760,
  // and the ellipsis makes 32,761. One more escaped underscore would bring that to 32,768, one too
  // many, so the cut falls exactly between two pieces. Reading back undoes the escapes, hence the
  // plain text expected here.
  const std::vector<Case> cases = {
      {"40,000 letters", repeated("a", 40000), repeated("a", 32766) + "\u2026"},
      {"exactly a cell", repeated("b", 32767), repeated("b", 32767)},
      // One more pair would need 32,768 units; half of one is never kept.
      {"surrogate pairs", "c" + repeated(emoji, 20000), "c" + repeated(emoji, 16382) + "\u2026"},
      {"two-byte letters", repeated("\u0628", 40000), repeated("\u0628", 32766) + "\u2026"},
      // Each escaped underscore is stored as seven characters, which the
      // writer counts too.
      {"escapes", repeated("_x0041_", 6000), repeated("_x0041_", 2520) + "\u2026"},
  };
  ScratchDir dir;
  const auto file = dir / "long.xlsx";
  XlsxWorkbook wb = new_workbook(file);
  WorkbookFormats f = build_workbook_formats(wb);
  lxw_error e = LXW_NO_ERROR;
  SheetWriter sheet;
  // The title goes through begin_sheet instead of write_text_cell and has to be cut in the same
  // way.
  ASSERT_EQ(begin_sheet(add_worksheet(wb, "Long", e), f, std::string(40000, 't'), {"A"}, sheet), LXW_NO_ERROR);
  for (size_t i = 0; i < cases.size(); ++i)
    ASSERT_EQ(write_text_cell(sheet, static_cast<uint32_t>(2 + i), 0, cases[i].text), LXW_NO_ERROR) << cases[i].name;
  ASSERT_EQ(wb.save(), LXW_NO_ERROR);

  auto reader = WorkbookReader::open(file);
  ASSERT_TRUE(reader.ok()) << reader.error().message;
  auto read = reader->read_sheet(0);
  ASSERT_TRUE(read.ok()) << read.error().message;
  auto utf16_units = [](const std::string& s) {
    size_t n = 0;
    // Characters above U+FFFF take a surrogate pair in UTF-16, the others one unit.
    for (char32_t c : decode_utf8(s)) n += c > 0xFFFF ? 2 : 1;
    return n;
  };
  const std::string title = read->values.at(0, 0).text;
  EXPECT_EQ(utf16_units(title), 32767u);
  EXPECT_EQ(title, std::string(32766, 't') + "\u2026");
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string got = read->values.at(static_cast<uint32_t>(2 + i), 0).text;
    EXPECT_LE(utf16_units(got), 32767u) << cases[i].name;
    // Compared inside EXPECT_TRUE so that a failure prints a byte count and not two texts of tens
    // of thousands of characters.
    EXPECT_TRUE(got == cases[i].read_back) << cases[i].name << ": " << got.size() << " bytes read back";
  }
}

TEST(SheetWriter, UnsavedWorkbookLeavesNoFile) {
  ScratchDir dir;
  {
    // The inner block ends the workbook's life without a save before the folder is checked.
    XlsxWorkbook wb = new_workbook(dir / "dropped.xlsx");
    lxw_error e;
    add_worksheet(wb, "S", e);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "dropped.xlsx"));
}

CellValue number(double d) { return CellValue::of_number(d); }
// Sets the kind alone and leaves the values at their defaults, which is why the Bool cell below
// reads as FALSE.
CellValue kind(CellKind k) {
  CellValue v;
  v.kind = k;
  return v;
}

TEST(NextRowTexts, ConvertsEachCellOfEveryRow) {
  CellValue integer;
  integer.kind = CellKind::Int;
  integer.integer = -7;
  CellValue iso = kind(CellKind::DurationIso);
  iso.text = "PT1H";
  // The cells span rows 10 to 12 and columns 3 to 8, so each row gives six texts and the first one
  // is column 3. Row 12 has nothing in columns 7 and 8 and is filled up with empty texts.
  std::vector<CellRange::Placed> cells = {
      {10, 3, integer},
      {10, 4, CellValue::of_text("  abc \u00a0")},
      {10, 5, kind(CellKind::Bool)},
      {10, 6, CellValue::of_number(45292, CellKind::DateTime)},
      // column 7 is absent: an empty cell
      {10, 8, number(2.5)},
      {11, 3, number(3.0)},
      {11, 4, number(0.123456)},
      {11, 5, number(std::numeric_limits<double>::quiet_NaN())},
      {11, 6, number(1e30)},
      {11, 7, kind(CellKind::Error)},
      {11, 8, iso},
      {12, 3, number(0.00005)},   // a tie goes to the even digit: 0
      {12, 4, number(0.00015)},   // 0.0002
      {12, 5, number(-0.00001)},  // no negative zero
      {12, 6, number(-1234.5)},
  };
  CellRange range(cells);
  // The cursor only points to the range, which must outlive it. Its row counts from the start of
  // the range, so 0 means sheet row 10.
  RowCursor rows{&range, 0};
  using Row = std::vector<std::string>;
  // A flag and an error read as words, so a number check refuses them.
  EXPECT_EQ(next_row_texts(rows), (Row{"-7", "abc", "FALSE", "", "", "2.5"}));
  // Numbers are rounded to four decimals and lose trailing zeros: 0.123456 gives 0.1235 and 3.0
  // gives 3. NaN, 1e30 and the ISO duration come out empty.
  EXPECT_EQ(next_row_texts(rows), (Row{"3", "0.1235", "", "", "#VALUE!", ""}));
  EXPECT_EQ(next_row_texts(rows), (Row{"0", "0.0002", "0", "-1234.5", "", ""}));
  EXPECT_EQ(next_row_texts(rows), std::nullopt);
  // Asking again after the end gives the same answer; the cursor doesn't start over.
  EXPECT_EQ(next_row_texts(rows), std::nullopt);

  CellRange empty;
  RowCursor none{&empty, 0};
  // A range without cells ends at once and doesn't yield one empty row.
  EXPECT_EQ(next_row_texts(none), std::nullopt);
}

}  // namespace
}  // namespace corvane
