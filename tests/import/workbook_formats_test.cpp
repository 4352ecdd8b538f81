// One bill of quantities saved in every workbook format previews the same;
// a formula saved without its result is named, never read as empty, in every
// format and through every way an import reads a workbook.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "export/workbook_rows.h"
#include "import/boq_excel.h"
#include "import/workbook_reader.h"
#include "support/spreadsheet_fixtures.h"

namespace corvane {
namespace {

using nlohmann::json;
using testing::ScratchDir;

// Written by tests/fixtures/workbooks/make_boq_books.py: quantities and
// amounts are formulas with their results stored.
const std::filesystem::path kBooks = std::filesystem::path(CORVANE_FIXTURES) / "workbooks";

json preview_of(const std::filesystem::path& file) {
  auto preview = read_boq_workbook(file);
  if (!preview) return preview.error().message;
  return json::parse(write_import_preview_json(*preview));
}

TEST(WorkbookFormats, OneBoqPreviewsTheSameInEveryFormat) {
  const json want = preview_of(kBooks / "boq_formulas.xlsx");
  ASSERT_TRUE(want.is_object()) << want;
  // The figures the formulas computed, not zeros or blanks.
  EXPECT_EQ(want["bills"], json::parse(R"([
      {"no":"1","name":"Bill 1","items":4,"computed":"18060.00","stated":"18060.00"},
      {"no":"2","name":"Bill 2","items":3,"computed":"13874.00","stated":"13874.00"}])"));
  EXPECT_EQ(want["rows"][0]["qty"], "40");
  EXPECT_EQ(want["rows"][2]["qty"], "15.5");
  EXPECT_EQ(want["findings"], json::array());
  for (const char* file : {"boq_formulas.xlsb", "boq_formulas.ods", "boq_formulas.xls"})
    EXPECT_EQ(preview_of(kBooks / file), want) << file;
}

// A bill whose second quantity and every amount are formulas saved without a
// result; in .xlsx the amounts share one formula.
const char kUncachedXlsx[] =
    "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Item</t></is></c>"
    "<c r=\"B1\" t=\"inlineStr\"><is><t>Description</t></is></c><c r=\"C1\" t=\"inlineStr\"><is><t>Qty</t></is></c>"
    "<c r=\"D1\" t=\"inlineStr\"><is><t>Rate</t></is></c><c r=\"E1\" t=\"inlineStr\"><is><t>Amount</t></is></c></row>"
    "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\" t=\"inlineStr\"><is><t>Walls</t></is></c><c r=\"C2\"><v>2</v></c>"
    "<c r=\"D2\"><v>3</v></c><c r=\"E2\"><f t=\"shared\" ref=\"E2:E3\" si=\"0\">C2*D2</f></c></row>"
    "<row r=\"3\"><c r=\"A3\"><v>2</v></c><c r=\"B3\" t=\"inlineStr\"><is><t>Roof</t></is></c><c "
    "r=\"C3\"><f>2*2</f></c>"
    "<c r=\"D3\"><v>5</v></c><c r=\"E3\"><f t=\"shared\" si=\"0\"/></c></row>"
    "<row r=\"4\"><c r=\"A4\"><v>3</v></c><c r=\"B4\" t=\"inlineStr\"><is><t>Floor</t></is></c>"
    "<c r=\"C4\" t=\"str\"><f>\"\"</f><v></v></c></row>";

std::string ods_cell(const std::string& attributes, const std::string& text = "") {
  return "<table:table-cell " + attributes + ">" + (text.empty() ? "" : "<text:p>" + text + "</text:p>") +
         "</table:table-cell>";
}
std::string ods_text(const std::string& t) { return ods_cell("office:value-type=\"string\"", t); }
std::string ods_number(const std::string& v) {
  return ods_cell("office:value-type=\"float\" office:value=\"" + v + "\"", v);
}

const std::string kUncachedOds =
    "<table:table table:name=\"Bill\"><table:table-row>" + ods_text("Item") + ods_text("Description") +
    ods_text("Qty") + ods_text("Rate") + ods_text("Amount") + "</table:table-row><table:table-row>" + ods_number("1") +
    ods_text("Walls") + ods_number("2") + ods_number("3") + ods_cell("table:formula=\"of:=[.C2]*[.D2]\"") +
    "</table:table-row><table:table-row>" + ods_number("2") + ods_text("Roof") + ods_cell("table:formula=\"of:=2*2\"") +
    ods_number("5") + ods_cell("table:formula=\"of:=[.C3]*[.D3]\"") + "</table:table-row><table:table-row>" +
    ods_number("3") + ods_text("Floor") + ods_cell("table:formula=\"of:=&quot;&quot;\" office:value-type=\"string\"") +
    "</table:table-row></table:table>";

// The same bill in .xls, where a formula without a result says its text
// result follows and none does. The amounts share one formula, as in .xlsx:
// each cell names the first, whose tokens stand in the SHRFMLA record after
// it, so no amount gives a formula text.
std::vector<testing::XlsCell> uncached_xls() {
  using testing::xls_formula;
  const std::string no_result = testing::xls_flagged_result(0);
  const std::string shared("\x01\x01\x00\x04\x00", 5);
  testing::Biff shared_formula;  // E2:E3, C2*D2 relative to each cell
  shared_formula.u16(1), shared_formula.u16(2), shared_formula.u8(4), shared_formula.u8(4), shared_formula.u16(0x0200),
      shared_formula.u16(11);
  shared_formula.u8(0x2C), shared_formula.u16(0), shared_formula.u16(0xC0FE);
  shared_formula.u8(0x2C), shared_formula.u16(0), shared_formula.u16(0xC0FF), shared_formula.u8(0x05);
  return {{0, 0, std::string("Item")},
          {0, 1, std::string("Description")},
          {0, 2, std::string("Qty")},
          {0, 3, std::string("Rate")},
          {0, 4, std::string("Amount")},
          {1, 0, int32_t{1}},
          {1, 1, std::string("Walls")},
          {1, 2, int32_t{2}},
          {1, 3, int32_t{3}},
          xls_formula(1, 4, no_result, shared),
          {1, 4, testing::XlsRecord{0x04BC, shared_formula.bytes()}},
          {2, 0, int32_t{2}},
          {2, 1, std::string("Roof")},
          xls_formula(2, 2, no_result, testing::xls_ptg_int(2) + testing::xls_ptg_int(2) + "\x05"),
          {2, 3, int32_t{5}},
          xls_formula(2, 4, no_result, shared),
          {3, 0, int32_t{3}},
          {3, 1, std::string("Floor")},
          xls_formula(3, 2, testing::xls_flagged_result(3), testing::xls_ptg_str(u""))};
}

TEST(WorkbookFormats, AFormulaWithoutAStoredResultIsNamedInEveryFormat) {
  ScratchDir dir;
  testing::write_zip(dir / "bill.xlsx", testing::xlsx_members({{"Bill", kUncachedXlsx}}));
  testing::write_zip(dir / "bill.ods", testing::ods_members(kUncachedOds));
  testing::write_xls(dir / "bill.xls", "Bill", uncached_xls());
  const json want = preview_of(dir / "bill.xlsx");
  const std::vector<CellPosition> uncached = {{1, 4}, {2, 2}, {2, 4}};  // E2, C3, E3; C4 holds ""
  const std::string refusal =
      "Bill cell E2: Formula without a stored result: open and save the workbook in a spreadsheet program";
  for (const char* file : {"bill.xlsx", "bill.ods", "bill.xls"}) {
    SCOPED_TRACE(file);
    auto book = WorkbookReader::open(dir / file);
    ASSERT_TRUE(book) << book.error().message;
    auto sheet = book->read_sheet(0);
    ASSERT_TRUE(sheet) << sheet.error().message;
    EXPECT_EQ(sheet->uncached_formulas, uncached);

    auto preview = read_boq_workbook(dir / file);
    ASSERT_TRUE(preview) << preview.error().message;
    std::vector<std::string> places;
    for (const ImportFinding& f : preview->findings) {
      if (f.text == kFormulaWithoutResult) places.push_back(f.area);
    }
    EXPECT_EQ(places, (std::vector<std::string>{"Bill cell E2", "Bill cell C3", "Bill cell E3"}));
    ASSERT_EQ(preview->bills.size(), 1u);
    EXPECT_EQ(preview->bills[0].stated, "");  // unknown, not 0.00
    EXPECT_EQ(json::parse(write_import_preview_json(*preview)), want);

    // The imports that read a sheet as rows (rate library, subcontractor
    // application, engineering bill) have no findings: they refuse it.
    auto rows = read_first_sheet_rows(dir / file);
    ASSERT_FALSE(rows);
    EXPECT_EQ(rows.error().message, refusal);
  }
}

// A remark that is a HYPERLINK formula keeps its link in .xls as in .xlsx,
// with the text it shows or the link alone.
TEST(WorkbookFormats, AHyperlinkRemarkKeepsItsLinkInEveryFormat) {
  ScratchDir dir;
  const char rows[] =
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Item</t></is></c>"
      "<c r=\"B1\" t=\"inlineStr\"><is><t>Description</t></is></c><c r=\"C1\" t=\"inlineStr\"><is><t>Qty</t></is></c>"
      "<c r=\"D1\" t=\"inlineStr\"><is><t>Remarks</t></is></c></row>"
      "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\" t=\"inlineStr\"><is><t>Doors</t></is></c>"
      "<c r=\"C2\"><v>4</v></c>"
      "<c r=\"D2\" t=\"str\"><f>HYPERLINK(\"https://example.com/d-101.pdf\",\"Drawing\")</f><v>Drawing</v></c></row>"
      "<row r=\"3\"><c r=\"A3\"><v>2</v></c><c r=\"B3\" t=\"inlineStr\"><is><t>Windows</t></is></c>"
      "<c r=\"C3\"><v>6</v></c><c r=\"D3\" t=\"str\"><f>HYPERLINK(\"D-102.pdf\")</f><v>D-102.pdf</v></c></row>";
  testing::write_zip(dir / "links.xlsx", testing::xlsx_members({{"Bill 1", rows}}));
  using testing::xls_formula;
  using testing::xls_ptg_call;
  using testing::xls_ptg_str;
  using testing::xls_string_result;
  const std::string text_result = testing::xls_flagged_result(0);
  testing::write_xls(
      dir / "links.xls", "Bill 1",
      {{0, 0, std::string("Item")},
       {0, 1, std::string("Description")},
       {0, 2, std::string("Qty")},
       {0, 3, std::string("Remarks")},
       {1, 0, int32_t{1}},
       {1, 1, std::string("Doors")},
       {1, 2, int32_t{4}},
       xls_formula(1, 3, text_result,
                   xls_ptg_str(u"https://example.com/d-101.pdf") + xls_ptg_str(u"Drawing") + xls_ptg_call(359, 2)),
       xls_string_result("Drawing"),
       {2, 0, int32_t{2}},
       {2, 1, std::string("Windows")},
       {2, 2, int32_t{6}},
       xls_formula(2, 3, text_result, xls_ptg_str(u"D-102.pdf") + xls_ptg_call(359, 1)),
       xls_string_result("D-102.pdf")});
  const json want = preview_of(dir / "links.xlsx");
  ASSERT_TRUE(want.is_object()) << want;
  EXPECT_EQ(want["rows"][0]["remarks"], "Drawing \u2014 https://example.com/d-101.pdf");
  EXPECT_EQ(want["rows"][1]["remarks"], "D-102.pdf");
  EXPECT_EQ(preview_of(dir / "links.xls"), want);
}

}  // namespace
}  // namespace corvane
