// The workbook reader on hand-written files: formats by extension, typed
// cells and their origin, formulas, OpenDocument and legacy files, and files
// that are damaged or built to exhaust the reader.
#include "import/workbook_reader.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <fstream>
#include <iterator>

#include "import/workbook_links.h"
#include "import/zip_members.h"
#include "support/spreadsheet_fixtures.h"

namespace corvane {
namespace {

using testing::ScratchDir;
using testing::XlsxSheet;

// What a cell of a read sheet must hold.
struct CellExpect {
  // A reference in A1 style, parsed by expect_cells into a zero-based row and column of the sheet.
  // It names a place on the sheet, not an offset into the range that was read.
  const char* ref;
  CellKind kind;
  std::string text = {};
  // The defaults are compared too: an expectation that gives just a reference and a kind also
  // demands an empty text and a number of 0 when the cell is stored. So {"C1", CellKind::Error}
  // fails if the reader leaves the error's shown text in the cell.
  double number = 0;
};

// Looks cells up by their place on the sheet, so the origin of the used rectangle does not matter
// here. Cells that are not listed go unchecked, which is why callers that care about extras
// compare counts themselves. A failed ASSERT leaves this helper alone; the calling test carries
// on.
void expect_cells(const SheetData& sheet, const std::string& name, const std::vector<CellExpect>& expect,
                  const std::vector<std::pair<const char*, const char*>>& formulas) {
  for (const CellExpect& e : expect) {
    const auto pos = parse_cell_ref(e.ref);
    ASSERT_TRUE(pos) << e.ref;
    const CellValue* v = sheet.values.at_sheet(pos->first, pos->second);
    // A place for which at_sheet gives null counts as Empty, so an Empty expectation holds both
    // for a cell outside the range and for a blank one inside it.
    const CellKind kind = v ? v->kind : CellKind::Empty;
    EXPECT_EQ(kind, e.kind) << name << " " << e.ref;
    // With no stored cell there is nothing to compare further, and a wrong kind has already been
    // reported above.
    if (!v) continue;
    EXPECT_EQ(v->text, e.text) << name << " " << e.ref;
    EXPECT_EQ(v->number, e.number) << name << " " << e.ref;
  }
  for (const auto& [ref, text] : formulas) {
    const auto pos = parse_cell_ref(ref);
    ASSERT_TRUE(pos) << ref;
    const std::string* f = sheet.formulas.at_sheet(pos->first, pos->second);
    // An ASSERT and not an EXPECT, because the next statements dereference the pointer.
    ASSERT_NE(f, nullptr) << name << " " << ref;
    EXPECT_EQ(*f, text) << name << " " << ref;
  }
}

// A sheet of `rows` rows of an item ("Item n" and n % 23 dashes), n + 0.25
// and a formula of twice that, read whole; `formula_values` checks each
// formula's stored value as well as the last.
void expect_items_read_whole(const std::filesystem::path& file, int rows, const std::string& last_formula,
                             bool formula_values) {
  auto reader = WorkbookReader::open(file);
  ASSERT_TRUE(reader) << reader.error().message;
  auto sheet = reader->read_sheet(0);
  ASSERT_TRUE(sheet) << sheet.error().message;
  const CellRange& v = sheet->values;
  // The sizes are settled before the fixed positions are looked at. Those reach row index 19999,
  // so `rows` must be at least 20000; with fewer, the formula lookup below would have nothing to
  // dereference.
  ASSERT_EQ(v.height(), static_cast<uint32_t>(rows));
  // Three stored cells a row, the formula's value included; a cell lost or doubled at a window's
  // edge changes this count even if its neighbours read well.
  ASSERT_EQ(v.cell_count(), static_cast<size_t>(3 * rows));
  EXPECT_EQ(sheet->formulas.cell_count(), static_cast<size_t>(rows));
  EXPECT_EQ(v.at(0, 0).text, "Item 1-");
  // 23 % 23 is 0, so this item ends without a dash, while item 20000 below ends in 13, since 20000
  // = 869 * 23 + 13.
  EXPECT_EQ(v.at(22, 0).text, "Item 23");
  EXPECT_EQ(v.at(19999, 0).text, "Item 20000-------------");
  EXPECT_EQ(v.at(19999, 1).number, 20000.25);
  EXPECT_EQ(v.at(19999, 2).number, 40000.5);
  // The caller gives the text because the two formats write references differently: B20000*2 in
  // one, [.B20000]*2 in the other.
  EXPECT_EQ(*sheet->formulas.at_sheet(19999, 2), last_formula);
  // ASSERT ends the loop at the first wrong row instead of printing thousands of failures.
  // Comparing doubles exactly is sound here, as n + 0.25 and 2n + 0.5 have exact binary forms at
  // these sizes.
  for (int r = 1; r <= rows; ++r) {
    const auto i = static_cast<uint32_t>(r - 1);
    ASSERT_EQ(v.at(i, 0).text, "Item " + std::to_string(r) + std::string(static_cast<size_t>(r % 23), '-')) << r;
    ASSERT_EQ(v.at(i, 1).number, r + 0.25) << r;
    if (formula_values) ASSERT_EQ(v.at(i, 2).number, 2 * r + 0.5) << r;
  }
}

// The match is case-sensitive: boq.XLSX yields no format although boq.xlsx would. Add-in and macro
// extensions share the format of their plain workbook, as .xla does with .xls and .xlam with
// .xlsx.
TEST(WorkbookFormat, ChosenByTheExactExtension) {
  struct Case {
    const char* name;
    std::optional<WorkbookFormat> format;
  };
  for (const Case& c :
       {Case{"a.xls", WorkbookFormat::Xls}, Case{"a.xla", WorkbookFormat::Xls}, Case{"a.xlsx", WorkbookFormat::Xlsx},
        Case{"a.xlsm", WorkbookFormat::Xlsx}, Case{"a.xlam", WorkbookFormat::Xlsx},
        Case{"a.xlsb", WorkbookFormat::Xlsb}, Case{"a.ods", WorkbookFormat::Ods}, Case{"boq.XLSX", std::nullopt},
        Case{"boq", std::nullopt}, Case{"boq.csv", std::nullopt}}) {
    EXPECT_EQ(workbook_format_for(c.name), c.format) << c.name;
  }
  ScratchDir dir;
  // Both files hold the same bytes, so the different errors below come from the extension alone:
  // one is refused before a format is chosen, the other by the reader its extension picked.
  testing::write_bytes(dir / "boq.XLSX", "not a workbook");
  testing::write_bytes(dir / "boq.xlsb", "not a workbook");
  auto unknown = WorkbookReader::open(dir / "boq.XLSX");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message, "Cannot detect file format");
  auto binary = WorkbookReader::open(dir / "boq.xlsb");
  ASSERT_FALSE(binary);
  // rfind with position 0 can match nowhere but at the start, so this tests for a prefix. The rest
  // of the message is left free.
  EXPECT_EQ(binary.error().message.rfind("Xlsb error: ", 0), 0u);
  EXPECT_EQ(binary.error().message.find("save the workbook as .xlsx"), std::string::npos);
}

// Cells point into this table by zero-based position, so a new entry must go at the end. Entry 1
// joins its two runs to "Rich text" and must leave out the phonetic run; entry 2 keeps its outer
// spaces; entry 3 turns the _x0009_ escape into a tab.
const char kSharedStrings[] =
    "<si><t>Plain</t></si>"
    "<si><r><t xml:space=\"preserve\">Rich </t></r><r><rPr><b/></rPr><t>text</t></r>"
    "<rPh sb=\"0\" eb=\"1\"><t>phonetic</t></rPh></si>"
    "<si><t xml:space=\"preserve\">  padded  </t></si>"
    "<si><t>Tab_x0009_here</t></si>";

// A cell's s attribute is a zero-based index into cellXfs, not a numFmtId. So s="1" leads to
// format 14, s="2" to 164 (dd/mm/yyyy), s="3" to 165 ([h]:mm), s="4" to 166 and s="5" to 9.
// Inserting an xf moves the formats under the cells that follow it.
const char kStyles[] =
    "<numFmts count=\"3\"><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"[h]:mm\"/>"
    "<numFmt numFmtId=\"166\" formatCode=\"#,##0.00 &quot;m&quot;\"/></numFmts>"
    "<cellXfs count=\"6\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/>"
    "<xf numFmtId=\"165\"/><xf numFmtId=\"166\"/><xf numFmtId=\"9\"/></cellXfs>";

// Row 5 holds the three kinds of strings, row 6 numbers under different styles, row 7 the other
// typed values, rows 8 and 9 a shared formula. Cells G6 and G7 set the right edge and row 10 the
// bottom one, so changing them changes the rectangle the test expects. The damaged-file test also
// builds its good workbook from this sheet.
const char kTypedSheet[] =
    "<row r=\"5\"><c r=\"C5\" t=\"s\"><v>0</v></c><c r=\"D5\" t=\"s\"><v>1</v></c>"
    "<c r=\"E5\" t=\"inlineStr\"><is><t>inline</t></is></c></row>"
    "<row r=\"6\"><c r=\"C6\"><v>12.5</v></c><c r=\"D6\" s=\"1\"><v>45292</v></c>"
    "<c r=\"E6\" s=\"2\"><v>45292.5</v></c><c r=\"F6\" s=\"3\"><v>1.5</v></c><c r=\"G6\" s=\"4\"><v>3</v></c></row>"
    "<row r=\"7\"><c r=\"C7\" t=\"b\"><v>1</v></c><c r=\"D7\" t=\"e\"><v>#DIV/0!</v></c>"
    "<c r=\"E7\" t=\"str\"><f>A1&amp;\"x\"</f><v>abc</v></c><c r=\"F7\" t=\"d\"><v>2024-01-02T00:00:00</v></c>"
    "<c r=\"G7\"><f>SUM($C$6:C6)</f><v>12.5</v></c></row>"
    "<row r=\"8\"><c r=\"C8\"><f t=\"shared\" ref=\"C8:D9\" si=\"0\">C6*2+$C$6</f><v>37.5</v></c>"
    "<c r=\"D8\"><f t=\"shared\" si=\"0\"/><v>1</v></c><c r=\"E8\" s=\"5\"/></row>"
    "<row r=\"9\"><c r=\"C9\"><f t=\"shared\" si=\"0\"/><v>0</v></c></row>"
    "<row r=\"10\"><c r=\"D10\" t=\"s\"><v>2</v></c><c r=\"E10\" t=\"s\"><v>3</v></c></row>";

// Values are read with at(), which counts from the rectangle's own corner: (0, 0) is C5 and (1, 1)
// is D6. Formulas are read with at_sheet(), which counts from A1. Mixing up the two shifts an
// expectation by four rows and two columns.
TEST(XlsxReader, TypedCellsInTheUsedRectangle) {
  ScratchDir dir;
  const auto file = dir / "typed.xlsx";
  testing::write_zip(file, testing::xlsx_members({{"Typed", kTypedSheet}}, kSharedStrings, kStyles));
  auto reader = WorkbookReader::open(file);
  ASSERT_TRUE(reader) << reader.error().message;
  // No 1904 flag is passed to the fixture here; a later test passes it and expects true.
  EXPECT_FALSE(reader->date1904());
  auto sheet = reader->read_sheet(0);
  ASSERT_TRUE(sheet) << sheet.error().message;
  const CellRange& v = sheet->values;
  // C5:G10; the styled E8 without a value is not part of it.
  EXPECT_EQ(v.first_row(), 4u);
  // Both origins are zero-based: row 5 is 4 and column C is 2. Rows 5 to 10 make a height of 6,
  // columns C to G a width of 5.
  EXPECT_EQ(v.first_col(), 2u);
  EXPECT_EQ(v.height(), 6u);
  EXPECT_EQ(v.width(), 5u);

  EXPECT_EQ(v.at(0, 0).text, "Plain");
  EXPECT_EQ(v.at(0, 1).text, "Rich text");
  EXPECT_EQ(v.at(0, 2).text, "inline");
  EXPECT_EQ(v.at(1, 0).kind, CellKind::Float);
  EXPECT_EQ(v.at(1, 0).number, 12.5);
  // D6 and C6 are both plain numbers in the file; just the style makes this one a date. The number
  // is kept as the serial value, as the check of 45292.5 shows.
  EXPECT_EQ(v.at(1, 1).kind, CellKind::DateTime);  // built-in date format 14
  EXPECT_EQ(v.at(1, 2).kind, CellKind::DateTime);  // custom dd/mm/yyyy
  EXPECT_EQ(v.at(1, 2).number, 45292.5);
  EXPECT_EQ(v.at(1, 3).kind, CellKind::Duration);  // [h]:mm
  EXPECT_EQ(v.at(1, 4).kind, CellKind::Float);     // a quoted "m" is no month
  EXPECT_EQ(v.at(2, 0).kind, CellKind::Bool);
  EXPECT_TRUE(v.at(2, 0).boolean);
  EXPECT_EQ(v.at(2, 1).kind, CellKind::Error);
  EXPECT_EQ(v.at(2, 1).error, CellError::Div0);
  EXPECT_EQ(v.at(2, 2).text, "abc");
  // A cell of type d keeps its ISO text and gets its own kind; it is not turned into a serial
  // number like the styled dates of row 6.
  EXPECT_EQ(v.at(2, 3).kind, CellKind::DateTimeIso);
  EXPECT_EQ(v.at(2, 3).text, "2024-01-02T00:00:00");
  // E9 lies inside the rectangle but is not written in the file, so the range fills the hole with
  // an Empty cell.
  EXPECT_EQ(v.at(4, 2).kind, CellKind::Empty);
  EXPECT_EQ(v.at(5, 1).text, "  padded  ");
  EXPECT_EQ(v.at(5, 2).text, "Tab\there");
  // A position far outside the 6 by 5 rectangle also gives an Empty cell, so callers of at() need
  // no bounds check of their own.
  EXPECT_EQ(v.at(99, 99).kind, CellKind::Empty);

  const FormulaRange& f = sheet->formulas;
  // Row 6, column 4 is E7. The formula is stored without an equals sign and with its &amp;
  // decoded.
  EXPECT_EQ(*f.at_sheet(6, 4), "A1&\"x\"");
  EXPECT_EQ(*f.at_sheet(6, 6), "SUM($C$6:C6)");
  // Shared formulas move their relative references with the cell.
  EXPECT_EQ(*f.at_sheet(7, 2), "C6*2+$C$6");
  // D8 is one column to the right of the master C8, so C6 becomes D6 and $C$6 stays. C9, one row
  // below the master, gets C7 in the same way.
  EXPECT_EQ(*f.at_sheet(7, 3), "D6*2+$C$6");
  EXPECT_EQ(*f.at_sheet(8, 2), "C7*2+$C$6");
  // C5 holds a plain string, and a cell without a formula gives null, not an empty text.
  EXPECT_EQ(f.at_sheet(4, 2), nullptr);
}

// However a cell or a shared string is written, it reads the same: the
// plainest forms are taken straight from the bytes held, every other form
// through the XML events, and the two must agree.
TEST(XlsxReader, EveryFormOfACellReadsAlike) {
  // The cases use these by position, 0 to 7. The empty entries 5 and 6 must keep their places: if
  // either were dropped, index 7 would no longer lead to "one". The \r\n of entry 3 reads as \n,
  // as XML requires of line ends.
  const std::string strings =
      "<si><t>Plain</t></si><si><t xml:space=\"preserve\"> spaced </t></si><si><t>a &amp; b</t></si>"
      "<si><t>line\r\nend</t></si><si><x:t xmlns:x=\"urn:x\">prefixed</x:t></si><si><t></t></si><si><t/></si>"
      "<si><t>one</t><phoneticPr fontId=\"1\"/></si>";
  struct Case {
    const char* name;
    // Put inside a single row element, so the references here must stay in row 1.
    std::string cells;  // of row 1
    std::vector<CellExpect> expect;
    // Pairs of a cell reference and the formula text wanted there; most cases have none.
    std::vector<std::pair<const char*, const char*>> formulas = {};
  };
  // Several cases set an odd form beside a plain one, to show that the reader finds its place
  // again afterwards. In "a type to decode", &#115; is the letter s, so the cell is a shared
  // string once decoded. Cells without a reference take the next column: after C1 come D1 and E1.
  // The follower B1 of the shared formula C1*2 reads D1*2, one column on.
  const Case cases[] = {
      {"the plainest form", "<c r=\"B1\" s=\"0\" t=\"s\"><v>0</v></c>", {{"B1", CellKind::Text, "Plain"}}},
      {"shared strings in every form",
       "<c r=\"A1\" t=\"s\"><v>1</v></c><c r=\"B1\" t=\"s\"><v>2</v></c><c r=\"C1\" t=\"s\"><v>3</v></c>"
       "<c r=\"D1\" t=\"s\"><v>4</v></c><c r=\"E1\" t=\"s\"><v>5</v></c><c r=\"F1\" t=\"s\"><v>6</v></c>"
       "<c r=\"G1\" t=\"s\"><v>7</v></c>",
       {{"A1", CellKind::Text, " spaced "},
        {"B1", CellKind::Text, "a & b"},
        {"C1", CellKind::Text, "line\nend"},
        {"D1", CellKind::Text, "prefixed"},
        {"E1", CellKind::Text, ""},
        {"F1", CellKind::Text, ""},
        {"G1", CellKind::Text, "one"}}},
      {"quotes and spaces in the tag", "<c  r = 'C1'   t = \"s\" ><v>0</v></c>", {{"C1", CellKind::Text, "Plain"}}},
      {"a prefixed attribute is named by its local name",
       "<c r=\"A1\"><v>1</v></c><c x:r=\"D1\"><v>2</v></c>",
       {{"A1", CellKind::Float, "", 1}, {"D1", CellKind::Float, "", 2}, {"B1", CellKind::Empty}}},
      {"a type to decode", "<c r=\"A1\" t=\"&#115;\"><v>0</v></c>", {{"A1", CellKind::Text, "Plain"}}},
      {"texts to decode",
       "<c r=\"A1\" t=\"str\"><v>a&amp;b</v></c><c r=\"B1\" t=\"str\"><v>x\r\ny</v></c>",
       {{"A1", CellKind::Text, "a&b"}, {"B1", CellKind::Text, "x\ny"}}},
      {"white space and comments between the children",
       "<c r=\"A1\">\n  <v>5</v>\n</c><c r=\"B1\"><!-- n --><v>6</v></c>",
       {{"A1", CellKind::Float, "", 5}, {"B1", CellKind::Float, "", 6}}},
      {"the first value counts", "<c r=\"A1\"><v>1</v><v>2</v></c>", {{"A1", CellKind::Float, "", 1}}},
      {"a value in a CDATA section",
       "<c r=\"A1\" t=\"str\"><v><![CDATA[<b>]]></v></c>",
       {{"A1", CellKind::Text, "<b>"}}},
      {"empty and self-closing values and cells",
       "<c r=\"A1\" t=\"str\"><v></v></c><c r=\"B1\" t=\"str\"><v/></c><c r=\"C1\" s=\"0\"/><c r=\"D1\"><v>3</v></c>",
       {{"A1", CellKind::Text, ""},
        {"B1", CellKind::Text, ""},
        {"C1", CellKind::Empty},
        {"D1", CellKind::Float, "", 3}}},
      {"cells without a reference follow the last",
       "<c r=\"C1\"><v>1</v></c><c><v>2</v></c><c t=\"s\"><v>0</v></c>",
       {{"C1", CellKind::Float, "", 1}, {"D1", CellKind::Float, "", 2}, {"E1", CellKind::Text, "Plain"}}},
      {"a shared formula, its master and a follower",
       "<c r=\"A1\"><f t=\"shared\" ref=\"A1:B1\" si=\"0\">C1*2</f><v>6</v></c><c r=\"B1\"><f t='shared' si='0'/>"
       "<v>8</v></c><c r=\"C1\"><v>3</v></c><c r=\"D1\"><v>4</v></c>",
       {{"A1", CellKind::Float, "", 6}, {"B1", CellKind::Float, "", 8}},
       {{"A1", "C1*2"}, {"B1", "D1*2"}}},
      {"a formula text to decode",
       "<c r=\"A1\" t=\"str\"><f>B1&amp;\"x\"</f><v>yx</v></c><c r=\"B1\" t=\"str\"><v>y</v></c>",
       {{"A1", CellKind::Text, "yx"}},
       {{"A1", "B1&\"x\""}}},
      {"an inline string", "<c r=\"A1\" t=\"inlineStr\"><is><t>in</t></is></c>", {{"A1", CellKind::Text, "in"}}},
      {"end tags with white space",
       "<c r=\"A1\"><v>9</v ></c ><c r=\"B1\"><v>10</v></c>",
       {{"A1", CellKind::Float, "", 9}, {"B1", CellKind::Float, "", 10}}},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    // The same path is written anew for each case. The reader and sheet are local to the loop
    // body, so the earlier workbook is gone before the file is replaced.
    const auto file = dir / "forms.xlsx";
    testing::write_zip(file, testing::xlsx_members({{"S", "<row r=\"1\">" + c.cells + "</row>"}}, strings));
    auto reader = WorkbookReader::open(file);
    ASSERT_TRUE(reader) << c.name << ": " << reader.error().message;
    auto sheet = reader->read_sheet(0);
    ASSERT_TRUE(sheet) << c.name << ": " << sheet.error().message;
    expect_cells(*sheet, c.name, c.expect, c.formulas);
    // The formulas in these cases carry a stored value, so none may be reported as uncached. This
    // catches a value that was lost after its formula had been read.
    EXPECT_TRUE(sheet->uncached_formulas.empty()) << c.name;
  }
}

// Parts far larger than what the XML stream holds at once: cells and
// strings cut off at the end of what is held read like the others.
TEST(XlsxReader, PartsLargerThanTheStreamsWindowReadWhole) {
  // expect_items_read_whole looks at row index 19999, so this count cannot be lowered without
  // changing that helper.
  constexpr int kRows = 20000;
  std::string strings, rows;
  for (int r = 1; r <= kRows; ++r) {
    // Lengths that vary, so that the window ends at every place in a cell.
    const std::string item = "Item " + std::to_string(r) + std::string(static_cast<size_t>(r % 23), '-');
    strings += "<si><t>" + item + "</t></si>";
    const std::string n = std::to_string(r);
    // Row r points to shared string r - 1, as that table counts from zero. Row 1 gives A1 = "Item
    // 1-", B1 = 1.25 and C1 = B1*2 with the stored value 2.5, which is how the helper can work out
    // what to expect from the row number.
    rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>" + std::to_string(r - 1) + "</v></c><c r=\"B" + n +
            "\" s=\"0\"><v>" + n + ".25</v></c><c r=\"C" + n + "\"><f>B" + n + "*2</f><v>" + std::to_string(r * 2) +
            ".5</v></c></row>";
  }
  ScratchDir dir;
  const auto file = dir / "large.xlsx";
  testing::write_zip(file, testing::xlsx_members({{"S", rows}}, strings));
  expect_items_read_whole(file, kRows, "B20000*2", true);
}

// Without r attributes the reader must count for itself: the first row gives A1 and B1, the second
// starts again at A2. The last argument of xlsx_members turns on the 1904 date system.
TEST(XlsxReader, CellsWithoutReferencesPrefixesAndThe1904System) {
  ScratchDir dir;
  const auto file = dir / "plain.xlsx";
  auto members = testing::xlsx_members(
      {{"First", "<row><c><v>1</v></c><c><v>2</v></c></row><row><c t=\"inlineStr\"><is><t>x</t></is></c></row>"},
       {"Second", ""}},
      "", "", true);
  // The second sheet uses a namespace prefix on every element.
  for (auto& [name, text] : members) {
    // The whole part is replaced, not just its rows, because the prefix has to be on the root
    // element as well. If no member had this name, the second sheet would stay empty and the
    // checks on B3 below would fail.
    if (name == "xl/worksheets/sheet2.xml") {
      text =
          "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
          "<x:sheetData><x:row r=\"3\"><x:c r=\"B3\"><x:v>7</x:v></x:c></x:row></x:sheetData></x:worksheet>";
    }
  }
  testing::write_zip(file, members);
  auto reader = WorkbookReader::open(file);
  ASSERT_TRUE(reader) << reader.error().message;
  EXPECT_TRUE(reader->date1904());
  EXPECT_EQ(reader->sheet_names(), (std::vector<std::string>{"First", "Second"}));
  auto first = reader->read_sheet(0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->values.at(0, 0).number, 1);
  EXPECT_EQ(first->values.at(0, 1).number, 2);
  EXPECT_EQ(first->values.at(1, 0).text, "x");
  auto second = reader->read_sheet(1);
  ASSERT_TRUE(second);
  // B3 is the sheet's one cell, so the rectangle starts there, at row 2 and column 1 counted from
  // zero, and at(0, 0) is B3 itself.
  EXPECT_EQ(second->values.first_row(), 2u);
  EXPECT_EQ(second->values.first_col(), 1u);
  EXPECT_EQ(second->values.at(0, 0).number, 7);
  // Index 2 is one past the last sheet; it must come back as an error result.
  EXPECT_FALSE(reader->read_sheet(2));
}

TEST(XlsxReader, DamagedOrHostileFilesGiveErrorsNotCrashes) {
  ScratchDir dir;
  const auto good = dir / "good.xlsx";
  testing::write_zip(good, testing::xlsx_members({{"S", kTypedSheet}}, kSharedStrings, kStyles));
  // The bytes of a workbook that is whole, to be cut in half below. A zip keeps its directory at
  // the end, so the first half has lost it.
  const std::string good_bytes = testing::read_bytes(good);

  // Files whose damage concerns the archive as a whole, as opposed to the sheet cases further
  // down, where the archive is sound and one part is bad.
  struct OpenCase {
    const char* name;
    std::string bytes;
    const char* error_part;
  };
  // An .xlsx protected by a password is stored as a compound file, not as a zip. The signature at
  // the front of encrypted.xlsx must therefore lead to a message about the password and not to one
  // about a bad archive.
  const OpenCase open_cases[] = {
      {"garbage.xlsx", "this is not a workbook at all", "Xlsx error: the file is not a valid OOXML (zip) archive"},
      {"truncated.xlsx", good_bytes.substr(0, good_bytes.size() / 2), "Xlsx error: "},
      {"encrypted.xlsx", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0'),
       "password-protected"},
      {"empty.xlsx", "", "Xlsx error: "},
  };
  for (const OpenCase& c : open_cases) {
    testing::write_bytes(dir / c.name, c.bytes);
    auto r = WorkbookReader::open(dir / c.name);
    if (r) {
      // A truncated archive may still open; its parts then fail to read.
      for (size_t i = 0; i < r->sheet_names().size(); ++i) (void)r->read_sheet(i);
      continue;
    }
    EXPECT_NE(r.error().message.find(c.error_part), std::string::npos) << c.name << ": " << r.error().message;
  }
  auto missing = WorkbookReader::open(dir / "missing.xlsx");
  ASSERT_FALSE(missing);
  // A missing file is told with its full path and without the "Xlsx error: " prefix that damaged
  // files get.
  EXPECT_EQ(missing.error().message, "The file " + (dir / "missing.xlsx").string() + " does not exist.");

  // A sound zip that has no workbook in it: opening must fail although the archive itself can be
  // read.
  testing::write_zip(dir / "nobook.xlsx", {{"hello.txt", "hi"}});
  EXPECT_FALSE(WorkbookReader::open(dir / "nobook.xlsx"));

  struct SheetCase {
    const char* name;
    std::string sheet_data;
    const char* error_part;
  };
  // XFD is the last column and 1048576 the last row, so XFE1 and row 1048577 are each the first
  // place outside. Index 99 is far past the four shared strings, 0 to 3. The broken XML closes the
  // row while its cell is still open.
  const SheetCase sheet_cases[] = {
      {"broken xml", "<row r=\"1\"><c r=\"A1\"><v>1</v></row>", "malformed XML"},
      {"column beyond XFD", "<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>", "beyond the sheet's limits"},
      {"row beyond the last", "<row r=\"1048577\"><c r=\"A1048577\"><v>1</v></c></row>", "beyond the sheet's limits"},
      {"bad shared string", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>99</v></c></row>", "shared string index"},
  };
  for (const SheetCase& c : sheet_cases) {
    const auto file = dir / "sheet.xlsx";
    testing::write_zip(file, testing::xlsx_members({{"S", c.sheet_data}}, kSharedStrings));
    auto r = WorkbookReader::open(file);
    // Opening must succeed, because a sheet's part is not judged until read_sheet asks for it. One
    // bad sheet therefore does not keep the workbook from being opened.
    ASSERT_TRUE(r) << c.name;
    auto s = r->read_sheet(0);
    ASSERT_FALSE(s) << c.name;
    EXPECT_EQ(s.error().message.rfind("Xlsx error: ", 0), 0u) << c.name;
    EXPECT_NE(s.error().message.find(c.error_part), std::string::npos) << c.name << ": " << s.error().message;
  }
}

// Entity c is built from many b, and each b from many a, so expanding one &c; would multiply the
// text many times over; x names a local file. Neither the long text nor the file's content may
// reach a cell.
TEST(XlsxReader, EntitiesAreNeverExpandedOrFetched) {
  ScratchDir dir;
  const auto file = dir / "entities.xlsx";
  auto members = testing::xlsx_members({{"S", ""}});
  for (auto& [name, text] : members) {
    // The part is rewritten whole, since a DOCTYPE has to stand before the root element and could
    // not be passed in as sheet data.
    if (name != "xl/worksheets/sheet1.xml") continue;
    text =
        "<?xml version=\"1.0\"?><!DOCTYPE worksheet ["
        "<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
        "<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&c;</t></is></c>"
        "<c r=\"B1\" t=\"inlineStr\"><is><t>&x;</t></is></c></row></sheetData></worksheet>";
  }
  testing::write_zip(file, members);
  auto r = WorkbookReader::open(file);
  ASSERT_TRUE(r);
  auto s = r->read_sheet(0);
  if (!s) return;  // refusing the part is as good as not expanding it
  // A run of four a's can come from nothing but the expanded entity. In the same way "root:" below
  // would come from the password file's usual first entry.
  EXPECT_EQ(s->values.at(0, 0).text.find("aaaa"), std::string::npos);
  EXPECT_EQ(s->values.at(0, 1).text.find("root:"), std::string::npos);
}

TEST(ZipArchive, MemberAndArchiveLimitsHold) {
  ScratchDir dir;
  const auto file = dir / "big.zip";
  testing::write_zip(file, {{"small", std::string(1000, 's')},
                            {"big", std::string(10000, 'b')},
                            {"second", std::string(1500, 'x')},
                            {"third", std::string(1700, 'y')}});
  ZipArchive::OpenError oe;
  // The first limit holds for one member, the second for what has been read in all. The sizes keep
  // the two apart: "big" breaks the first at 10000 bytes, while "third", at 1700, is under 2048
  // and can be refused for the total alone.
  auto zip = ZipArchive::open(file, oe, ZipLimits{2048, 4096});
  ASSERT_TRUE(zip);
  std::string error;
  EXPECT_EQ(zip->read("small")->size(), 1000u);
  // A refused member must not count towards the total. Were its 10000 bytes charged, "second"
  // would fail next, although only 1000 + 1500 = 2500 bytes have been read by then.
  EXPECT_FALSE(zip->read("big", &error));  // above the member limit
  EXPECT_EQ(error, "member is too large to read");
  EXPECT_TRUE(zip->read("second"));          // 2500 read so far
  EXPECT_FALSE(zip->read("third", &error));  // 4200 would pass 4096 in all
  // The error text is replaced by each failing read. A missing name is told as missing even now
  // that the total is nearly used up.
  EXPECT_FALSE(zip->read("absent", &error));
  EXPECT_EQ(error, "missing member absent");
}

// However a table cell is written, it reads the same: the plainest forms
// are taken straight from the bytes held, every other form through the XML
// events, and the two must agree.
TEST(OdsReader, EveryFormOfACellReadsAlike) {
  struct Case {
    const char* name;
    // Put between the tags of one table row. These cells carry no reference, so a cell's column
    // follows from the cells before it, their repeats included.
    std::string cells;  // of row 1
    // Only the listed cells are compared. A blank one is listed where it matters that it takes up
    // a column, such as B1 under a merged range.
    std::vector<CellExpect> expect;
    std::vector<std::pair<const char*, const char*>> formulas = {};
    // The number of merged ranges the sheet must report. Zero by default, so a case without spans
    // also proves that no range is made up.
    size_t merged = 0;
  };
  // An office:string-value wins over the shown paragraph, and a line break inside an attribute
  // reads as a space, hence "a b". A string cell without text is Text "", whereas an untyped one
  // is Empty even with an empty paragraph. Three repeats and two blanks put "after" in F1. A
  // calcext error type wins over the float 0 beside it, and a note's paragraph stays out of the
  // cell's text.
  const Case cases[] = {
      {"the plainest forms",
       "<table:table-cell office:value-type=\"float\" office:value=\"12\" "
       "calcext:value-type=\"float\"><text:p>12</text:p>"
       "</table:table-cell><table:table-cell office:value-type=\"string\" calcext:value-type=\"string\"><text:p>Item"
       "</text:p></table:table-cell><table:table-cell office:value-type=\"float\" office:value=\"3.5\"/>",
       {{"A1", CellKind::Float, "", 12}, {"B1", CellKind::Text, "Item"}, {"C1", CellKind::Float, "", 3.5}}},
      {"quotes and white space in the tag",
       "<table:table-cell  office:value-type='float'\n office:value='7' ><text:p>7</text:p></table:table-cell>",
       {{"A1", CellKind::Float, "", 7}}},
      {"texts to decode",
       "<table:table-cell office:value-type=\"string\"><text:p>a &amp; b</text:p></table:table-cell>"
       "<table:table-cell office:value-type=\"string\"><text:p>x\r\ny</text:p></table:table-cell>",
       {{"A1", CellKind::Text, "a & b"}, {"B1", CellKind::Text, "x\ny"}}},
      {"attributes to decode",
       "<table:table-cell office:value-type=\"string\" office:string-value=\"a&amp;b\"><text:p>shown</text:p>"
       "</table:table-cell><table:table-cell office:value-type=\"float\" office:value=\"&#49;2\"><text:p>12</text:p>"
       "</table:table-cell><table:table-cell office:value-type=\"string\" office:string-value=\"a\nb\"/>",
       {{"A1", CellKind::Text, "a&b"}, {"B1", CellKind::Float, "", 12}, {"C1", CellKind::Text, "a b"}}},
      {"paragraphs, spans and spaces",
       "<table:table-cell office:value-type=\"string\"><text:p>one</text:p><text:p>two</text:p></table:table-cell>"
       "<table:table-cell office:value-type=\"string\"><text:p>a<text:span>b</text:span><text:s text:c=\"2\"/>c"
       "</text:p></table:table-cell>",
       {{"A1", CellKind::Text, "one\ntwo"}, {"B1", CellKind::Text, "ab  c"}}},
      {"empty and self-closing cells and paragraphs",
       "<table:table-cell office:value-type=\"string\"></table:table-cell>"
       "<table:table-cell office:value-type=\"string\"><text:p/></table:table-cell>"
       "<table:table-cell></table:table-cell><table:table-cell><text:p></text:p></table:table-cell>"
       "<table:table-cell/><table:table-cell office:value-type=\"float\" office:value=\"6\"/>",
       {{"A1", CellKind::Text, ""},
        {"B1", CellKind::Text, ""},
        {"C1", CellKind::Empty},
        {"D1", CellKind::Empty},
        {"E1", CellKind::Empty},
        {"F1", CellKind::Float, "", 6}}},
      {"repeats",
       "<table:table-cell office:value-type=\"float\" office:value=\"2\" table:number-columns-repeated=\"3\">"
       "<text:p>2</text:p></table:table-cell><table:table-cell table:number-columns-repeated=\"2\"/>"
       "<table:table-cell office:value-type=\"string\"><text:p>after</text:p></table:table-cell>",
       {{"A1", CellKind::Float, "", 2},
        {"C1", CellKind::Float, "", 2},
        {"D1", CellKind::Empty},
        {"F1", CellKind::Text, "after"}}},
      {"a merged range and the cell it covers",
       "<table:table-cell table:number-columns-spanned=\"2\" table:number-rows-spanned=\"1\" "
       "office:value-type=\"float\" office:value=\"1\"><text:p>1</text:p></table:table-cell>"
       "<table:covered-table-cell/><table:table-cell office:value-type=\"float\" office:value=\"9\"/>",
       {{"A1", CellKind::Float, "", 1}, {"B1", CellKind::Empty}, {"C1", CellKind::Float, "", 9}},
       {},
       1},
      {"formulas and their values",
       "<table:table-cell table:formula=\"of:=[.B1]*2\" office:value-type=\"float\" office:value=\"8\" "
       "calcext:value-type=\"float\"><text:p>8</text:p></table:table-cell>"
       "<table:table-cell office:value-type=\"float\" office:value=\"4\"><text:p>4</text:p></table:table-cell>"
       "<table:table-cell table:formula=\"of:=1/0\" office:value-type=\"float\" office:value=\"0\" "
       "calcext:value-type=\"error\"><text:p>#DIV/0!</text:p></table:table-cell>",
       {{"A1", CellKind::Float, "", 8}, {"B1", CellKind::Float, "", 4}, {"C1", CellKind::Error}},
       {{"A1", "[.B1]*2"}, {"C1", "1/0"}}},
      {"white space between cells and in end tags",
       "<table:table-cell office:value-type=\"float\" office:value=\"5\"><text:p >5</text:p ></table:table-cell >\n  "
       "<table:table-cell office:value-type=\"float\" office:value=\"6\"><text:p>6</text:p></table:table-cell>",
       {{"A1", CellKind::Float, "", 5}, {"B1", CellKind::Float, "", 6}}},
      {"a child other than a paragraph",
       "<table:table-cell office:value-type=\"string\"><office:annotation><text:p>note</text:p></office:annotation>"
       "<text:p>kept</text:p></table:table-cell>",
       {{"A1", CellKind::Text, "kept"}}},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    const auto file = dir / "forms.ods";
    // One row in one table, so the first cell of a case is A1.
    testing::write_zip(file, testing::ods_members("<table:table table:name=\"S\"><table:table-row>" + c.cells +
                                                  "</table:table-row></table:table>"));
    auto reader = WorkbookReader::open(file);
    ASSERT_TRUE(reader) << c.name << ": " << reader.error().message;
    auto sheet = reader->read_sheet(0);
    ASSERT_TRUE(sheet) << c.name << ": " << sheet.error().message;
    expect_cells(*sheet, c.name, c.expect, c.formulas);
    // expect_cells checks the listed formulas but would miss an extra one; the count closes that
    // gap. Since the same number is required, a cell without a formula must not store an empty
    // text either.
    EXPECT_EQ(sheet->formulas.cell_count(), c.formulas.size()) << c.name;
    EXPECT_EQ(sheet->merged.size(), c.merged) << c.name;
  }
}

// A content part far larger than what the XML stream holds at once: cells
// cut off at the end of what is held read like the others.
TEST(OdsReader, PartsLargerThanTheStreamsWindowReadWhole) {
  // The same count as in the xlsx test, for the same helper and its fixed row index 19999.
  constexpr int kRows = 20000;
  std::string rows;
  for (int r = 1; r <= kRows; ++r) {
    // Lengths that vary, so that the window ends at every place in a cell.
    const std::string item = "Item " + std::to_string(r) + std::string(static_cast<size_t>(r % 23), '-');
    const std::string n = std::to_string(r);
    // The formula cell closes itself and has no paragraph, while the other two have one, so the
    // window's end falls in both shapes. Row 1 gives "Item 1-", 1.25 and [.B1]*2 with the value
    // 2.5.
    rows += "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>" + item +
            "</text:p></table:table-cell><table:table-cell office:value-type=\"float\" office:value=\"" + n +
            ".25\"><text:p>" + n + ".25</text:p></table:table-cell><table:table-cell table:formula=\"of:=[.B" + n +
            "]*2\" office:value-type=\"float\" office:value=\"" + std::to_string(r * 2) + ".5\"/></table:table-row>";
  }
  ScratchDir dir;
  const auto file = dir / "large.ods";
  testing::write_zip(file, testing::ods_members("<table:table table:name=\"S\">" + rows + "</table:table>"));
  // The "of:=" in front of the stored formula is dropped, but its bracketed reference is kept as
  // written.
  expect_items_read_whole(file, kRows, "[.B20000]*2", false);
}

TEST(OdsReader, RepeatsParagraphsTypesAndFormulas) {
  ScratchDir dir;
  const auto file = dir / "sheet.ods";
  // The used rectangle must come from the filled cells alone. Two blank rows come first, so it
  // starts at sheet row 3, which is a header row and counts like any other. The 1,048,000 blank
  // rows of 1024 cells at the end must neither widen it nor be expanded. The second table fills
  // the largest sheet there is, to run into the limit on cells.
  const std::string tables =
      "<table:table table:name=\"Bill 1\">"
      "<table:table-column table:number-columns-repeated=\"4\"/>"
      "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell "
      "table:number-columns-repeated=\"6\"/></table:table-row>"
      "<table:table-header-rows><table:table-row><table:table-cell/>"
      "<table:table-cell office:value-type=\"string\"><text:p>Item</text:p></table:table-cell>"
      "<table:table-cell office:value-type=\"string\"><text:p>Two<text:s text:c=\"2\"/>spaces</text:p><text:p>and "
      "<text:span>a span</text:span></text:p></table:table-cell>"
      "</table:table-row></table:table-header-rows>"
      "<table:table-row>"
      "<table:table-cell office:value-type=\"float\" office:value=\"12.5\"><text:p>12.50</text:p></table:table-cell>"
      "<table:table-cell office:value-type=\"percentage\" office:value=\"0.125\"/>"
      "<table:table-cell office:value-type=\"date\" office:date-value=\"2024-01-02\"/>"
      "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"true\"/>"
      "<table:table-cell office:value-type=\"float\" office:value=\"3\" table:number-columns-repeated=\"2\"/>"
      "</table:table-row>"
      "<table:table-row>"
      "<table:table-cell office:value-type=\"time\" office:time-value=\"PT12H30M00S\"/>"
      "<table:table-cell table:formula=\"of:=HYPERLINK(&quot;a.pdf&quot;;&quot;A&quot;)\" office:value-type=\"string\" "
      "office:string-value=\"A\"><text:p>A</text:p></table:table-cell>"
      "<table:covered-table-cell/>"
      "<table:table-cell office:value-type=\"float\" office:value=\"0\" calcext:value-type=\"error\" "
      "table:formula=\"of:=1/0\"><text:p>#DIV/0!</text:p></table:table-cell>"
      "</table:table-row>"
      "<table:table-row table:number-rows-repeated=\"1048000\"><table:table-cell "
      "table:number-columns-repeated=\"1024\"/></table:table-row>"
      "</table:table>"
      "<table:table table:name=\"Flood\">"
      "<table:table-row table:number-rows-repeated=\"1048576\"><table:table-cell office:value-type=\"float\" "
      "office:value=\"1\" table:number-columns-repeated=\"16384\"/></table:table-row>"
      "</table:table>";
  testing::write_zip(file, testing::ods_members(tables));
  auto reader = WorkbookReader::open(file);
  ASSERT_TRUE(reader) << reader.error().message;
  EXPECT_EQ(reader->sheet_names(), (std::vector<std::string>{"Bill 1", "Flood"}));
  auto sheet = reader->read_sheet(0);
  ASSERT_TRUE(sheet) << sheet.error().message;
  const CellRange& v = sheet->values;
  EXPECT_EQ(v.first_row(), 2u);
  // The header row starts in column B, but the row below it has a value in A, so the rectangle
  // begins at column 0. That same row reaches F, which makes the width 6.
  EXPECT_EQ(v.first_col(), 0u);
  EXPECT_EQ(v.height(), 3u);
  EXPECT_EQ(v.width(), 6u);
  EXPECT_EQ(v.at(0, 1).text, "Item");
  // The text:s element with a count of 2 stands for two spaces, the second paragraph starts a new
  // line, and the span adds its text without a break.
  EXPECT_EQ(v.at(0, 2).text, "Two  spaces\nand a span");
  // The number comes from the office:value attribute; the "12.50" shown in the paragraph does not
  // become the cell's text or value here. A percentage likewise stays the fraction 0.125.
  EXPECT_EQ(v.at(1, 0).number, 12.5);
  EXPECT_EQ(v.at(1, 1).number, 0.125);
  EXPECT_EQ(v.at(1, 2).kind, CellKind::DateTimeIso);
  EXPECT_EQ(v.at(1, 2).text, "2024-01-02");
  EXPECT_TRUE(v.at(1, 3).boolean);
  // One element repeated twice fills both E and F of this row.
  EXPECT_EQ(v.at(1, 4).number, 3);
  EXPECT_EQ(v.at(1, 5).number, 3);
  EXPECT_EQ(v.at(2, 0).kind, CellKind::DurationIso);
  EXPECT_EQ(v.at(2, 0).text, "PT12H30M00S");
  EXPECT_EQ(v.at(2, 1).text, "A");
  // The covered cell is blank but still takes column C, so the error after it lands in D.
  EXPECT_EQ(v.at(2, 2).kind, CellKind::Empty);
  EXPECT_EQ(v.at(2, 3).kind, CellKind::Error);
  // Sheet row 5, column B: at_sheet counts from A1, so row 2 of the rectangle is row 4 here. The
  // &quot; entities are decoded, while the semicolon between the arguments stays as the format
  // writes it.
  EXPECT_EQ(*sheet->formulas.at_sheet(4, 1), "HYPERLINK(\"a.pdf\";\"A\")");
  EXPECT_EQ(*sheet->formulas.at_sheet(4, 3), "1/0");

  // Seventeen billion repeated cells are refused before any is expanded,
  // and the workbook with them: it is too large, not damaged.
  auto flood = reader->read_sheet(1);
  ASSERT_FALSE(flood);
  EXPECT_EQ(flood.error().message, "This workbook is too large to import: a sheet holds more than 5,000,000 cells.");
  // The mark is on the reader and not just in the failed result, so a caller can tell a workbook
  // that is too large from one that is damaged without comparing messages.
  EXPECT_TRUE(reader->budget().exceeded());
}

// Sheets read in order go on from the table read last; one read out of order
// starts the part again, and so does any after a sheet that was refused.
TEST(OdsReader, SheetsReadInAnyOrderWithTheirLinks) {
  ScratchDir dir;
  const auto file = dir / "links.ods";
  // Builds a table of a single row, so the link positions expected below are all in row 0.
  auto table = [](const std::string& name, const std::string& cells) {
    return "<table:table table:name=\"" + name + "\"><table:table-row>" + cells + "</table:table-row></table:table>";
  };
  // A1 has two links with text between them; B1 and C1 come from one repeated cell, so its link
  // must be repeated too; D1 has a link without any text, which must be recorded although the cell
  // has no value.
  const std::string linked =
      "<table:table-cell office:value-type=\"string\"><text:p><text:a xlink:href=\"https://example.com/a.pdf\">"
      "Drawing</text:a> and <text:a xlink:href=\"b.pdf\">more</text:a></text:p></table:table-cell>"
      "<table:table-cell office:value-type=\"string\" table:number-columns-repeated=\"2\"><text:p>"
      "<text:a xlink:href=\"../specs/c.pdf\">Spec</text:a></text:p></table:table-cell>"
      "<table:table-cell><text:p><text:a xlink:href=\"#Bill 1.A1\"/></text:p></table:table-cell>";
  // Rows past the sheet's last, refused as damaged.
  const std::string flood =
      "<table:table table:name=\"Flood\"><table:table-row table:number-rows-repeated=\"1048577\">"
      "<table:table-cell office:value-type=\"float\" office:value=\"1\"/>"
      "</table:table-row></table:table>";
  // The refused table stands between two good ones on purpose: "Bill 3" can be read only if the
  // reader gets past it.
  testing::write_zip(file, testing::ods_members(table("Bill 1",
                                                      "<table:table-cell office:value-type=\"float\" "
                                                      "office:value=\"1\"/>") +
                                                table("Bill 2", linked) + flood +
                                                table("Bill 3",
                                                      "<table:table-cell office:value-type=\"float\" "
                                                      "office:value=\"3\"/>")));
  auto reader = WorkbookReader::open(file);
  ASSERT_TRUE(reader) << reader.error().message;
  ASSERT_EQ(reader->sheet_names().size(), 4u);
  // The order covers the cases in turn: 1 first passes over a table, 0 goes back, 1 follows on
  // directly, 2 is refused, 3 comes after the refusal, and the last 0 goes back once more.
  for (size_t index : {1u, 0u, 1u, 2u, 3u, 0u}) {
    // The checks below are shared by all the indexes, so the trace tells which read failed.
    SCOPED_TRACE(index);
    auto sheet = reader->read_sheet(index);
    if (index == 2) {
      EXPECT_FALSE(sheet);
      continue;
    }
    ASSERT_TRUE(sheet) << sheet.error().message;
    if (index != 1) {
      // Sheets 0 and 3 hold one number each, 1 and 3. Telling them apart proves that the reader
      // stands at the right table, and the empty links that nothing is carried over from sheet 1.
      EXPECT_EQ(sheet->values.at(0, 0).number, index == 0 ? 1 : 3);
      EXPECT_TRUE(sheet->links.empty());
      continue;
    }
    // A cell's text joins the link texts with the plain text between them.
    EXPECT_EQ(sheet->values.at(0, 0).text, "Drawing and more");
    // The first link of a cell; a relative one as seen from the workbook's
    // folder, not from inside the package.
    EXPECT_EQ(sheet->links, (SheetLinks{{{0, 0}, "https://example.com/a.pdf"},
                                        {{0, 1}, "specs/c.pdf"},
                                        {{0, 2}, "specs/c.pdf"},
                                        {{0, 3}, "#Bill 1.A1"}}));
  }
}

TEST(OdsReader, NotAnOpenDocumentSpreadsheet) {
  ScratchDir dir;
  // The archive is sound and has a content part; it is the media type of a text document that gets
  // it refused.
  testing::write_zip(dir / "text.ods",
                     {{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", "<x/>"}});
  auto r = WorkbookReader::open(dir / "text.ods");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "Ods error: the file is not an OpenDocument spreadsheet");
  // The row and the table are left open, so the content part cannot be well formed.
  testing::write_zip(dir / "broken.ods", testing::ods_members("<table:table table:name=\"A\"><table:table-row>"));
  auto broken = WorkbookReader::open(dir / "broken.ods");
  // Here the damage shows on opening, whereas a broken xlsx sheet is not noticed until that sheet
  // is read: an .ods file keeps its tables together in content.xml.
  ASSERT_FALSE(broken);
  EXPECT_NE(broken.error().message.find("malformed XML"), std::string::npos);
}

TEST(XlsReader, ReadsALegacyWorkbook) {
  ScratchDir dir;
  const auto file = dir / "legacy.xls";
  // Each cell is a zero-based row, a zero-based column and a value. Together they span rows 2 to 4
  // and columns 1 to 3, which gives the 3 by 3 rectangle checked below.
  testing::write_xls(
      file, "Bill 1",
      {{2, 1, std::string("Description")}, {3, 1, std::string("Excavation")}, {3, 2, 12.5}, {4, 3, int32_t{42}}});
  auto reader = WorkbookReader::open(file);
  ASSERT_TRUE(reader) << reader.error().message;
  EXPECT_EQ(reader->sheet_names(), std::vector<std::string>{"Bill 1"});
  auto sheet = reader->read_sheet(0);
  ASSERT_TRUE(sheet) << sheet.error().message;
  const CellRange& v = sheet->values;
  EXPECT_EQ(v.first_row(), 2u);
  EXPECT_EQ(v.first_col(), 1u);
  EXPECT_EQ(v.height(), 3u);
  EXPECT_EQ(v.width(), 3u);
  EXPECT_EQ(v.at(0, 0).text, "Description");
  EXPECT_EQ(v.at(1, 1).number, 12.5);
  // A whole number written as an integer keeps the kind Int and its own field, where the xlsx and
  // OpenDocument readers give Float for the whole numbers in this file's tests.
  EXPECT_EQ(v.at(2, 2).kind, CellKind::Int);
  EXPECT_EQ(v.at(2, 2).integer, 42);
  EXPECT_TRUE(sheet->formulas.empty());

  // These bytes begin like a zip, yet the error must be an Xls one: the reader is chosen by the
  // extension and does not switch to another format by content.
  testing::write_bytes(dir / "fake.xls", "PK\x03\x04 not a legacy workbook");
  auto fake = WorkbookReader::open(dir / "fake.xls");
  ASSERT_FALSE(fake);
  EXPECT_EQ(fake.error().message.rfind("Xls error: ", 0), 0u);
}

// An unreadable legacy workbook is told in the system's words: never the
// reader library's name or its error number.
TEST(XlsReader, UnreadableFilesAreToldWithoutTheReadersCodes) {
  ScratchDir dir;
  const std::string cfbf("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  // A real legacy workbook, then cut short and with its stream overwritten.
  testing::write_xls(dir / "whole.xls", "Bill 1", {{1, 1, std::string("Description")}, {2, 2, 12.5}});
  std::ifstream in(dir / "whole.xls", std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Both damaged copies depend on this size. In a shorter file the position 1024 would lie past
  // the end, which the fill below may not touch, and the copy cut at 1024 bytes would be the whole
  // workbook.
  ASSERT_GT(whole.size(), 1024u);
  std::string stomped = whole;
  // The first 1024 bytes stay as they were, so the file still starts like a real compound file and
  // the failure comes from what lies further in.
  std::fill(stomped.begin() + 1024, stomped.end(), '\xFF');
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"a zip", "PK\x03\x04 not a legacy workbook"},
      {"an empty file", ""},
      {"a compound-file signature alone", cfbf},
      {"a compound-file header of noise", cfbf + std::string(1024, '\x5A')},
      {"a workbook cut short", whole.substr(0, 1024)},
      {"a workbook whose stream is overwritten", stomped},
  };
  for (const auto& c : cases) {
    // The case's name becomes the file's name; the .xls ending is what sends it to the legacy
    // reader.
    const auto path = dir / (std::string(c.name) + ".xls");
    testing::write_bytes(path, c.bytes);
    auto r = WorkbookReader::open(path);
    ASSERT_FALSE(r) << c.name;
    const std::string& m = r.error().message;
    EXPECT_EQ(m.rfind("Xls error: ", 0), 0u) << c.name << ": " << m;
    EXPECT_EQ(m.find("FreeXL"), std::string::npos) << c.name << ": " << m;
    // No digit may appear anywhere, so a message that quotes an error code fails, and so does one
    // that repeats a size or an offset.
    EXPECT_EQ(m.find_first_of("0123456789"), std::string::npos) << c.name << ": " << m;
  }
}

}  // namespace
}  // namespace corvane
