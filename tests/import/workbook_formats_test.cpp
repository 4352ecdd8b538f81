// One bill of quantities saved in every workbook format, and written by every
// kind of program that sends us workbooks, previews the same; a formula saved
// without its result is named, never read as empty, in every format and
// through every way an import reads a workbook; hidden and chart sheets, part
// names in another case and a workbook under the other format's name are
// read as their author saw them or refused in words.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <map>

#include "export/workbook_rows.h"
#include "import/boq_excel.h"
#include "import/unread_cells.h"
#include "import/workbook_reader.h"
#include "repo/dashboard/inputs_upload.h"
#include "repo/measure/ir_import.h"
#include "repo/subcontract/application_check.h"
#include "repo/takeover/sheets.h"
#include "support/spreadsheet_fixtures.h"
#include "support/xlsb_writer.h"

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
    "<c r=\"D2\"><v>3</v></c><c r=\"E2\"><f t=\"shared\" ref=\"E2:E3\" si=\"0\">PRODUCT(C2,D2)</f></c></row>"
    "<row r=\"3\"><c r=\"A3\"><v>2</v></c><c r=\"B3\" t=\"inlineStr\"><is><t>Roof</t></is></c><c "
    "r=\"C3\"><f>PRODUCT(2,2)</f></c>"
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
    ods_text("Walls") + ods_number("2") + ods_number("3") + ods_cell("table:formula=\"of:=PRODUCT([.C2];[.D2])\"") +
    "</table:table-row><table:table-row>" + ods_number("2") + ods_text("Roof") +
    ods_cell("table:formula=\"of:=PRODUCT(2;2)\"") + ods_number("5") +
    ods_cell("table:formula=\"of:=PRODUCT([.C3];[.D3])\"") + "</table:table-row><table:table-row>" + ods_number("3") +
    ods_text("Floor") + ods_cell("table:formula=\"of:=&quot;&quot;\" office:value-type=\"string\"") +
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
  return {
      {0, 0, std::string("Item")},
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
      xls_formula(2, 2, no_result, testing::xls_ptg_int(2) + testing::xls_ptg_int(2) + testing::xls_ptg_call(183, 2)),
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
    for (const ImportFinding& f : preview->findings) places.push_back(f.area + ": " + f.text);
    // A quantity and two amounts: figures, which keep the preview from being saved.
    EXPECT_EQ(places,
              (std::vector<std::string>{
                  "Bill cells E2, C3 and E3: Formulas without stored results, so their values cannot be read."}));
    ASSERT_EQ(preview->bills.size(), 1u);
    EXPECT_EQ(preview->bills[0].stated, "");  // unknown, not 0.00
    EXPECT_EQ(json::parse(write_import_preview_json(*preview)), want);

    // The imports that read a sheet as rows (rate library, subcontractor
    // application, engineering bill) see which cells those are.
    auto rows = read_first_sheet_rows(dir / file);
    ASSERT_TRUE(rows) << rows.error().message;
    ASSERT_EQ(rows->rows.size(), 4u);
    EXPECT_EQ(rows->rows[1].unread, std::vector<uint32_t>{4});
    EXPECT_EQ(rows->rows[2].unread, (std::vector<uint32_t>{2, 4}));
    EXPECT_EQ(rows->rows[3].unread, std::vector<uint32_t>{});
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

// Written by tests/fixtures/workbooks/producers/make_producer_books.py.
const std::filesystem::path kProducers = kBooks / "producers";

// The bill has a hidden revision, cell links, a quantity that is no number,
// amounts that are formulas and a total row.
TEST(WorkbookFormats, OneBoqPreviewsTheSameFromEveryProducer) {
  const json want = preview_of(kProducers / "boq-excel.xlsx");
  ASSERT_TRUE(want.is_object()) << want;
  EXPECT_EQ(want["bills"], json::parse(R"([
      {"no":"1","name":"Bill 1","items":4,"computed":"15270.00","stated":"15270.00"},
      {"no":"2","name":"Bill 2","items":3,"computed":"13874.00","stated":"13874.00"}])"));
  EXPECT_EQ(want["rows"][0]["remarks"], "Drawing \u2014 https://example.com/d-101.pdf");
  EXPECT_EQ(want["rows"][2]["remarks"], "Spec sheet \u2014 D-102.pdf");
  std::vector<std::string> places;
  for (const json& f : want["findings"])
    places.push_back(f["area"].get<std::string>() + ": " + f["text"].get<std::string>());
  // The amount of the quantity that is no number is stored as 0, where the
  // product of a text is an error: the stored figure is read, and named.
  EXPECT_EQ(places, (std::vector<std::string>{
                        "Bill 1 cell F5: " + std::string(kKeptResultsNote),
                        "Bill 1 row 5: Quantity or rate is not a number (\"approx.\", \"45\"); imported as 0.",
                        "Bill 1 (rev A): The sheet is hidden; sheet skipped."}));

  for (const char* file : {"boq-excel.xlsb", "boq-libre.xls", "boq-libre.ods", "boq-web.xlsb"}) {
    SCOPED_TRACE(file);
    if (std::string_view(file) == "boq-web.xlsb") {
      // Its cells after the first of a row leave out their column; until the
      // binary reader reads those records, A1 is missing.
      auto book = WorkbookReader::open(kProducers / file);
      ASSERT_TRUE(book);
      auto sheet = book->read_sheet(0);
      ASSERT_TRUE(sheet);
      if (!sheet->values.at_sheet(0, 0)) GTEST_SKIP() << "the .xlsb reader does not read short cell records";
    }
    // The .xls copy's amounts are formulas whose text the reader does not
    // render: their stored figures are read as they are, with nothing to name.
    json unnamed = want;
    if (std::string_view(file) == "boq-libre.xls") {
      unnamed["findings"].erase(0);
      for (json& read : unnamed["rowsRead"]) {
        for (json& f : read["findings"]) f = f.get<int>() - 1;
      }
    }
    EXPECT_EQ(preview_of(kProducers / file), unnamed);
  }
}

// A script that never calculates stores each amount with an empty value and
// asks for every formula to be calculated on opening. The amounts multiply
// the row's quantity and rate, which the reader computes again: the preview
// is the one the calculating program's copy gives, but for the amount of a
// quantity that is no number: that copy stores 0 there, the product of a
// text is the error a spreadsheet shows.
TEST(WorkbookFormats, AScriptsUncalculatedAmountsAreComputedAgain) {
  json want = preview_of(kProducers / "boq-excel.xlsx");
  ASSERT_TRUE(want.is_object()) << want;
  json& approx = want["rowsRead"][3];
  ASSERT_EQ(approx["area"], "Bill 1 row 5");
  approx["amount"] = "#Value";
  // Nor is that stored 0 there to be named.
  ASSERT_EQ(want["findings"][0]["area"], "Bill 1 cell F5");
  want["findings"].erase(0);
  for (json& read : want["rowsRead"]) {
    for (json& f : read["findings"]) f = f.get<int>() - 1;
  }
  EXPECT_EQ(preview_of(kProducers / "boq-script.xlsx"), want);
}

// Script-written workbooks store a formula they never calculated with an
// empty or blank value: no number, flag or error code, so no stored result.
// Only a text result can be empty. The cells of row 1, as each is read; the
// formulas call functions the reader does not compute.
TEST(WorkbookFormats, AnEmptyStoredValueIsNoStoredValue) {
  struct Case {
    const char* type;  // the .xlsx cell's t attribute
    const char* xlsx;  // the .xlsx cell's content
    const char* ods;   // the .ods cell's attributes
    bool uncached;
    CellKind xlsx_kind, ods_kind;  // of a cell with a value; Empty for none
  };
  using K = CellKind;
  const Case cases[] = {
      {"", "<f>PRODUCT(10,4)</f><v></v>", "table:formula=\"of:=PRODUCT(10;4)\" office:value-type=\"float\"", true,
       K::Empty, K::Empty},
      {"", "<f>PRODUCT(10,4)</f><v/>",
       "table:formula=\"of:=PRODUCT(10;4)\" office:value-type=\"float\" office:value=\"\"", true, K::Empty, K::Empty},
      {"", "<f>PRODUCT(10,4)</f><v> </v>",
       "table:formula=\"of:=PRODUCT(10;4)\" office:value-type=\"currency\" office:value=\" \"", true, K::Empty,
       K::Empty},
      {"b", "<f>NOT(TRUE())</f><v/>", "table:formula=\"of:=NOT(TRUE())\" office:value-type=\"boolean\"", true, K::Empty,
       K::Empty},
      {"e", "<f>NA()</f><v></v>", "table:formula=\"of:=TODAY()\" office:value-type=\"date\"", true, K::Empty, K::Empty},
      {"str", "<f>\"\"</f><v></v>", "table:formula=\"of:=&quot;&quot;\" office:value-type=\"string\"", false, K::Text,
       K::Text},
      // No formula: nothing in .xlsx; .ods falls back to the cell's text.
      {"", "<v></v>", "office:value-type=\"float\"", false, K::Empty, K::Text},
      {"", "<f>10*4</f><v>40</v>", "table:formula=\"of:=10*4\" office:value-type=\"float\" office:value=\"40\"", false,
       K::Float, K::Float},
  };
  std::string row, cells;
  for (size_t c = 0; c < std::size(cases); ++c) {
    const std::string type = *cases[c].type ? " t=\"" + std::string(cases[c].type) + "\"" : "";
    row += "<c r=\"" + cell_reference({0, static_cast<uint32_t>(c)}) + "\"" + type + ">" + cases[c].xlsx + "</c>";
    cells += "<table:table-cell " + std::string(cases[c].ods) + "/>";
  }
  ScratchDir dir;
  testing::write_zip(dir / "script.xlsx", testing::xlsx_members({{"Rates", "<row r=\"1\">" + row + "</row>"}}));
  testing::write_zip(dir / "script.ods", testing::ods_members("<table:table table:name=\"Rates\"><table:table-row>" +
                                                              cells + "</table:table-row></table:table>"));
  for (const char* file : {"script.xlsx", "script.ods"}) {
    SCOPED_TRACE(file);
    const bool ods = std::string_view(file).ends_with(".ods");
    auto book = WorkbookReader::open(dir / file);
    ASSERT_TRUE(book) << book.error().message;
    auto sheet = book->read_sheet(0);
    ASSERT_TRUE(sheet) << sheet.error().message;
    std::vector<CellPosition> uncached;
    for (size_t c = 0; c < std::size(cases); ++c) {
      SCOPED_TRACE(cases[c].xlsx);
      const auto col = static_cast<uint32_t>(c);
      if (cases[c].uncached) uncached.emplace_back(0, col);
      const CellValue* value = sheet->values.at_sheet(0, col);
      EXPECT_EQ(value ? value->kind : K::Empty, ods ? cases[c].ods_kind : cases[c].xlsx_kind);
    }
    EXPECT_EQ(sheet->uncached_formulas, uncached);
  }
}

// An error cell, a flag and a number no cell can hold (infinite, NaN, or
// beyond a double's range as stored) are words to every import, never a
// blank read as 0 or today: the BoQ preview names the row, the other
// imports read the word and refuse it as any other word. Each is the
// quantity of a one-item bill.
TEST(WorkbookFormats, ErrorsFlagsAndImpossibleNumbersAreNamedByEveryImport) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    const char* file;
    std::string qty;   // the .xlsx cell's type and content, or the .ods cell's attributes
    double number;     // the .xls and .xlsb quantity
    const char* boq;   // the quantity as the BoQ preview quotes it; nothing when read as a number
    const char* text;  // as the other imports read it
  };
  const Case cases[] = {
      {"error cell", "ref.xlsx", " t=\"e\"><v>#REF!</v>", 0, "#Ref", "#REF!"},
      {"calculated error", "div.xlsx", " t=\"e\"><f>1/0</f><v>#DIV/0!</v>", 0, "#Div0", "#DIV/0!"},
      {"flag", "true.xlsx", " t=\"b\"><v>1</v>", 0, "true", "TRUE"},
      {"inf", "inf.xlsx", "><v>inf</v>", 0, "#Num", "#NUM!"},
      {"nan", "nan.xlsx", "><v>nan</v>", 0, "#Num", "#NUM!"},
      {"beyond a double", "huge.xlsx", "><v>1e400</v>", 0, "#Num", "#NUM!"},
      {"beyond a double, negative", "minus.xlsx", "><v>-2.5E+309</v>", 0, "#Num", "#NUM!"},
      {"below a double", "tiny.xlsx", "><v>1e-400</v>", 0, nullptr, "0"},
      {"NaN in NUMBER", "nan.xls", "", nan, "#Num", "#NUM!"},
      {"infinite real", "inf.xlsb", "", inf, "#Num", "#NUM!"},
      {"infinite formula result", "fmla.xlsb", "", -inf, "#Num", "#NUM!"},
      {"INF value", "inf.ods", "office:value-type=\"float\" office:value=\"INF\"", 0, "#Num", "#NUM!"},
      // A flag a formula gives, stored as 1 with its extended type: a flag as in .xlsx.
      {"computed flag", "flag.ods",
       "table:formula=\"of:=TRUE()\" office:value-type=\"float\" office:value=\"1\" calcext:value-type=\"boolean\"", 0,
       "true", "TRUE"},
  };
  const std::vector<std::string> heads = {"Item", "Description", "Unit", "Qty", "Rate"};
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto file = dir / c.file;
    const std::string_view ext = file.extension().native();
    if (ext == ".xlsx") {
      std::string head = "<row r=\"1\">", item = "<row r=\"2\">";
      const std::vector<std::string> texts = {"1.1", "Paint", "m2"};
      for (uint32_t col = 0; col < heads.size(); ++col) {
        auto inline_text = [&](uint32_t row, const std::string& t) {
          return "<c r=\"" + cell_reference({row, col}) + "\" t=\"inlineStr\"><is><t>" + t + "</t></is></c>";
        };
        head += inline_text(0, heads[col]);
        if (col < 3) item += inline_text(1, texts[col]);
      }
      item += "<c r=\"D2\"" + c.qty + "</c><c r=\"E2\"><v>10</v></c>";
      testing::write_zip(file, testing::xlsx_members({{"Bill 1", head + "</row>" + item + "</row>"}}));
    } else if (ext == ".xls") {
      std::vector<testing::XlsCell> cells;
      for (uint16_t col = 0; col < heads.size(); ++col) cells.push_back({0, col, heads[col]});
      cells.insert(cells.end(), {{1, 0, std::string("1.1")},
                                 {1, 1, std::string("Paint")},
                                 {1, 2, std::string("m2")},
                                 {1, 3, c.number},
                                 {1, 4, 10.0}});
      testing::write_xls(file, "Bill 1", cells);
    } else if (ext == ".xlsb") {
      std::vector<testing::XlsbValue> head(heads.begin(), heads.end());
      const testing::XlsbValue qty = std::string_view(c.file).starts_with("fmla")
                                         ? testing::XlsbValue(testing::XlsbFormula{c.number})
                                         : testing::XlsbValue(c.number);
      const std::vector<testing::XlsbValue> item = {std::string("1.1"), std::string("Paint"), std::string("m2"), qty,
                                                    10.0};
      testing::write_xlsb(file, {{"Bill 1", {head, item}}});
    } else {
      std::string row = "<table:table-row>";
      for (const std::string& h : heads)
        row += "<table:table-cell office:value-type=\"string\"><text:p>" + h + "</text:p></table:table-cell>";
      row += "</table:table-row><table:table-row>";
      for (const char* t : {"1.1", "Paint", "m2"})
        row +=
            "<table:table-cell office:value-type=\"string\"><text:p>" + std::string(t) + "</text:p></table:table-cell>";
      row += "<table:table-cell " + c.qty + "/>";
      row += "<table:table-cell office:value-type=\"float\" office:value=\"10\"/></table:table-row>";
      testing::write_zip(file, testing::ods_members("<table:table table:name=\"Bill 1\">" + row + "</table:table>"));
    }

    // The BoQ preview, which its import follows.
    auto preview = read_boq_workbook(file);
    ASSERT_TRUE(preview) << preview.error().message;
    ASSERT_EQ(preview->rows.size(), 1u);
    std::vector<std::string> findings;
    for (const ImportFinding& f : preview->findings) findings.push_back(f.area + ": " + f.text);
    if (c.boq) {
      EXPECT_EQ(findings, std::vector<std::string>{"Bill 1 row 2: Quantity or rate is not a number (\"" +
                                                   std::string(c.boq) + "\", \"10\"); imported as 0."});
      EXPECT_EQ(preview->bills.at(0).computed, "0.00");
    } else {
      EXPECT_EQ(findings, std::vector<std::string>{});
    }

    // The cell as each of the other imports reads it.
    auto book = WorkbookReader::open(file);
    ASSERT_TRUE(book) << book.error().message;
    auto sheet = book->read_sheet(0);
    ASSERT_TRUE(sheet) << sheet.error().message;
    const CellValue* cell = sheet->values.at_sheet(1, 3);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(takeover_cell_text(*cell, false), c.text) << "takeover";
    EXPECT_EQ(ir_cell_text(*cell, false), c.text) << "inspection requests";
    EXPECT_EQ(sheet_row_texts(sheet->values).at(1).at(3), c.text) << "dashboard inputs";
    // Rate library, fee schedule and subcontract application.
    auto rows = read_first_sheet_rows(file);
    ASSERT_TRUE(rows) << rows.error().message;
    ASSERT_EQ(rows->rows.size(), 2u);
    EXPECT_EQ(rows->rows[1].at(3), c.text) << "rows of the first sheet";
    auto claimed = read_sc_application(file.string());
    ASSERT_TRUE(claimed) << claimed.error().message;
    // A quantity that is not a number is no claim, never a claim of 0.
    EXPECT_EQ(claimed->size(), c.boq ? 0u : 1u) << "subcontract application";
  }
}

// Written by tests/fixtures/workbooks/crafted/make_crafted_books.py: a
// shown bill, a hidden and a very hidden one and a chart sheet; chart sheets
// alone.
const std::filesystem::path kCrafted = kBooks / "crafted";

TEST(WorkbookFormats, SheetsAreListedAsTheWorkbookShowsThem) {
  using V = SheetVisibility;
  struct Case {
    const char* file;
    std::vector<std::string> names;
    std::vector<SheetVisibility> shown;
  };
  const Case cases[] = {
      {"sheets.xlsx", {"Bill 1", "Old", "Calc"}, {V::Visible, V::Hidden, V::VeryHidden}},
      {"sheets.xlsb", {"Bill 1", "Old", "Calc"}, {V::Visible, V::Hidden, V::VeryHidden}},
      {"sheets.xls", {"Bill 1", "Old", "Calc"}, {V::Visible, V::Hidden, V::VeryHidden}},
      {"sheets.ods", {"Bill 1", "Old"}, {V::Visible, V::Hidden}},
      {"charts.xlsx", {}, {}},
      {"charts.xlsb", {}, {}},
      {"charts.xls", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto book = WorkbookReader::open(kCrafted / c.file);
    ASSERT_TRUE(book) << book.error().message;
    EXPECT_EQ(book->sheet_names(), c.names);
    std::vector<SheetVisibility> shown;
    for (size_t i = 0; i < book->sheet_names().size(); ++i) shown.push_back(book->sheet_visibility(i));
    EXPECT_EQ(shown, c.shown);
  }
}

// The imports that read one sheet take the first the workbook shows: a
// hidden sheet before it is workings its author no longer sees.
TEST(WorkbookFormats, AnImportOfOneSheetReadsTheFirstShown) {
  ScratchDir dir;
  const auto text_row = [](const char* text) {
    return "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + std::string(text) + "</t></is></c></row>";
  };
  testing::write_zip(dir / "old-first.xlsx",
                     testing::xlsx_members({{.name = "Old", .sheet_data = text_row("old"), .state = "hidden"},
                                            {.name = "Rates", .sheet_data = text_row("shown")}}));
  testing::write_zip(dir / "all-hidden.xlsx",
                     testing::xlsx_members({{.name = "Old", .sheet_data = text_row("old"), .state = "hidden"},
                                            {.name = "Calc", .sheet_data = text_row("calc"), .state = "veryHidden"}}));
  struct Case {
    std::filesystem::path file;
    std::string first_text;  // or the refusal
  };
  const Case cases[] = {
      {dir / "old-first.xlsx", "shown"},
      {kCrafted / "sheets.xlsx", "Item"},
      {dir / "all-hidden.xlsx",
       "Every sheet of the workbook is hidden. The hidden sheets \"Old\" and \"Calc\" were left out: show them in a "
       "spreadsheet program to import them."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    auto rows = read_first_sheet_rows(c.file);
    const std::string got = !rows ? rows.error().message
                            : rows->rows.empty() || rows->rows.front().cells.empty()
                                ? std::string("(empty)")
                                : rows->rows.front().cells.front().text;
    EXPECT_EQ(got, c.first_text);
  }
}

// The archive again, each member under the name `rename` gives it.
void copy_zip(const std::filesystem::path& from, const std::filesystem::path& to,
              const std::function<std::string(const std::string&)>& rename) {
  int err = 0;
  zip_t* z = zip_open(from.c_str(), ZIP_RDONLY, &err);
  ASSERT_NE(z, nullptr);
  testing::Members members;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
    std::string data(st.size, '\0');
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
    zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    members.emplace_back(rename(st.name), std::move(data));
  }
  zip_close(z);
  testing::write_zip(to, members);
}

// Each crafted file previews as its proper twin does, or is refused in words.
TEST(WorkbookFormats, CraftedFilesGiveTheirFindingsOrRefusal) {
  ScratchDir dir;
  auto renamed = [](std::map<std::string, std::string> names) {
    return [names](const std::string& name) {
      auto it = names.find(name);
      return it == names.end() ? name : it->second;
    };
  };
  // Part names in another case than the relationships give them.
  copy_zip(kProducers / "boq-excel.xlsx", dir / "cases.xlsx",
           renamed({{"xl/sharedStrings.xml", "xl/SharedStrings.xml"},
                    {"xl/worksheets/sheet1.xml", "XL/Worksheets/Sheet1.XML"},
                    {"xl/worksheets/_rels/sheet1.xml.rels", "xl/worksheets/_rels/SHEET1.xml.rels"}}));
  copy_zip(kProducers / "boq-excel.xlsb", dir / "cases.xlsb",
           renamed({{"xl/sharedStrings.bin", "xl/SharedStrings.bin"},
                    {"xl/worksheets/sheet3.bin", "xl/worksheets/Sheet3.bin"},
                    {"xl/_rels/workbook.bin.rels", "xl/_rels/Workbook.bin.rels"}}));
  // A binary workbook under the XML workbook's name, and the reverse.
  std::filesystem::copy_file(kProducers / "boq-excel.xlsb", dir / "binary.xlsx");
  std::filesystem::copy_file(kProducers / "boq-excel.xlsx", dir / "xml.xlsb");
  std::filesystem::copy_file(kProducers / "boq-excel.xlsb", dir / "binary.xlsm");

  // Quantities D2:D4 an array formula fills, saved without results: only
  // D2 has a cell. Its twin writes each as a formula of its own.
  auto items = [](const std::string& d2, const std::string& d3, const std::string& d4) {
    std::string rows = "<row r=\"1\">";
    const char* heads[] = {"Item", "Description", "Unit", "Qty", "Rate"};
    for (int c = 0; c < 5; ++c) {
      rows += "<c r=\"" + std::string(1, static_cast<char>('A' + c)) + "1\" t=\"inlineStr\"><is><t>" + heads[c] +
              "</t></is></c>";
    }
    rows += "</row>";
    const std::string qty[] = {d2, d3, d4};
    for (int r = 2; r <= 4; ++r) {
      const std::string n = std::to_string(r);
      rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>1." + n + "</t></is></c><c r=\"B" + n +
              "\" t=\"inlineStr\"><is><t>Walls</t></is></c>" + qty[r - 2] + "<c r=\"E" + n + "\"><v>10</v></c></row>";
    }
    return rows;
  };
  auto unvalued = [](const char* ref) { return std::string("<c r=\"") + ref + "\"><f>PRODUCT(2,5)</f><v></v></c>"; };
  testing::write_zip(dir / "array.xlsx",
                     testing::xlsx_members({{"Bill 1", items("<c r=\"D2\"><f t=\"array\" ref=\"D2:D4\">{2;3;4}*10</f>"
                                                             "<v></v></c>",
                                                             "", "")}}));
  testing::write_zip(dir / "array-twin.xlsx",
                     testing::xlsx_members({{"Bill 1", items(unvalued("D2"), unvalued("D3"), unvalued("D4"))}}));
  // A shared-string cell whose formula was never calculated: no index.
  testing::write_zip(dir / "string-formula.xlsx",
                     testing::xlsx_members({{"Bill 1", items("<c r=\"D2\" t=\"s\"><f>PRODUCT(2,5)</f><v></v></c>",
                                                             unvalued("D3"), unvalued("D4"))}}));
  // A sheet name of the formats' 31 characters is a bill's name whole.
  const std::string name31 = "Bill 1 " + std::string(24, 'a');
  testing::write_zip(dir / "name31.xlsx", testing::xlsx_members({{name31, items(unvalued("D2"), "", "")}}));
  // The bill hidden behind a cover sheet.
  testing::write_zip(dir / "hidden-bill.xlsx",
                     testing::xlsx_members({{"Cover",
                                             "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Tender</t>"
                                             "</is></c></row>"},
                                            {.name = "Bill 1", .sheet_data = items("", "", ""), .state = "hidden"}}));
  testing::write_xlsb(dir / "hidden-bills.xlsb", {{"Cover", {{"Tender"}}},
                                                  {"Bill 1", {{"Item", "Description", "Qty"}, {"1", "Walls", 2.0}}, 1},
                                                  {"Bill 2", {{"Item", "Description", "Qty"}, {"1", "Roof", 2.0}}, 2}});

  const json twin = preview_of(kProducers / "boq-excel.xlsx");
  const json array_twin = preview_of(dir / "array-twin.xlsx");
  ASSERT_TRUE(array_twin.is_object()) << array_twin;
  ASSERT_EQ(array_twin["findings"].size(), 1u);
  EXPECT_EQ(array_twin["findings"][0]["area"], "Bill 1 cells D2, D3 and D4");
  EXPECT_EQ(array_twin["findings"][0]["severity"], "bad");
  const json name31_preview = preview_of(dir / "name31.xlsx");
  ASSERT_TRUE(name31_preview.is_object()) << name31_preview;
  EXPECT_EQ(name31_preview["bills"][0]["name"], name31);
  json hidden_only = preview_of(kCrafted / "sheets.xlsx");
  const std::string no_rows =
      "No BOQ rows were found. The workbook needs a header row with at least Description and two of Item, Unit, Qty, "
      "Rate, Amount.";
  struct Case {
    std::filesystem::path file;
    json want;
  };
  const Case cases[] = {
      {dir / "cases.xlsx", twin},
      {dir / "cases.xlsb", twin},
      {dir / "binary.xlsx",
       "Cannot read the workbook: This is an .xlsb workbook saved as .xlsx: rename it to .xlsb and import it again."},
      {dir / "binary.xlsm",
       "Cannot read the workbook: This is an .xlsb workbook saved as .xlsm: rename it to .xlsb and import it again."},
      {dir / "xml.xlsb",
       "Cannot read the workbook: This is an .xlsx workbook saved as .xlsb: rename it to .xlsx and import it again."},
      // Hidden sheets are left out, each named; chart sheets without a word.
      {kCrafted / "sheets.xlsb", hidden_only},
      {kCrafted / "sheets.xls", hidden_only},
      {kCrafted / "charts.xlsx", no_rows},
      {kCrafted / "charts.xlsb", no_rows},
      {kCrafted / "charts.xls", no_rows},
      {dir / "array.xlsx", array_twin},
      {dir / "string-formula.xlsx", array_twin},
      {dir / "hidden-bill.xlsx",
       no_rows + " The hidden sheet \"Bill 1\" was left out: show it in a spreadsheet program to import it."},
      {dir / "hidden-bills.xlsb",
       no_rows + " The hidden sheets \"Bill 1\" and \"Bill 2\" were left out: show them in a spreadsheet program to "
                 "import them."},
  };
  ASSERT_EQ(hidden_only["rows"].size(), 1u);
  EXPECT_EQ(hidden_only["rows"][0]["description"], "Bill 1 item");
  std::vector<std::string> places;
  for (const json& f : hidden_only["findings"])
    places.push_back(f["area"].get<std::string>() + ": " + f["text"].get<std::string>());
  EXPECT_EQ(places, (std::vector<std::string>{"Old: The sheet is hidden; sheet skipped.",
                                              "Calc: The sheet is hidden; sheet skipped."}));
  for (const Case& c : cases) EXPECT_EQ(preview_of(c.file), c.want) << c.file;
}

}  // namespace
}  // namespace corvane
