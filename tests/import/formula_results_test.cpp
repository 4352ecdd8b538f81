// Whose figure a formula cell gives: the author's, stored by a program that
// calculates or computed again from the workbook's own cells, or none (the
// cell is listed without a result). One table of small workbooks in the four
// formats, written here as the writers that store stand-ins write them,
// read through the reader every import shares; merged cells and error cells
// read as the author sees them; and the recomputation itself, formula by
// formula.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "import/boq_excel.h"
#include "import/formula_eval.h"
#include "import/unread_cells.h"
#include "import/workbook_links.h"
#include "import/workbook_reader.h"
#include "support/compound_file_writer.h"
#include "support/spreadsheet_fixtures.h"
#include "support/xlsb_writer.h"

namespace corvane {
namespace {

using testing::ScratchDir;

// ---- the recomputation, formula by formula ----

FormulaValue number(double d) {
  FormulaValue v;
  v.kind = FormulaValue::Kind::Number;
  v.number = d;
  return v;
}
FormulaValue text(const std::string& t) {
  FormulaValue v;
  v.kind = FormulaValue::Kind::Text;
  v.text = t;
  return v;
}

// Cells keyed by sheet ("" for the formula's own), row and column; a cell in
// `unknown` has no known value.
struct FakeCells final : FormulaCells {
  std::map<std::tuple<std::string, uint32_t, uint32_t>, FormulaValue> cells_by_place;
  std::set<std::tuple<std::string, uint32_t, uint32_t>> unknown;

  bool cell(std::string_view sheet, uint32_t row, uint32_t col, FormulaValue& out) override {
    const auto key = std::make_tuple(std::string(sheet), row, col);
    if (unknown.count(key)) return false;
    auto it = cells_by_place.find(key);
    out = it == cells_by_place.end() ? FormulaValue{} : it->second;
    return true;
  }
  bool cells(std::string_view sheet, uint32_t r0, uint32_t c0, uint32_t r1, uint32_t c1,
             const std::function<bool(uint32_t, uint32_t, const FormulaValue&)>& each) override {
    for (const auto& key : unknown) {
      if (std::get<0>(key) == sheet && std::get<1>(key) >= r0 && std::get<1>(key) <= r1 && std::get<2>(key) >= c0 &&
          std::get<2>(key) <= c1)
        return false;
    }
    for (const auto& [key, v] : cells_by_place) {
      const auto& [s, r, c] = key;
      if (s == sheet && r >= r0 && r <= r1 && c >= c0 && c <= c1 && !each(r, c, v)) return false;
    }
    return true;
  }
};

std::string shown(const std::optional<FormulaValue>& v) {
  if (!v) return "none";
  char buf[64];
  switch (v->kind) {
    case FormulaValue::Kind::Number: std::snprintf(buf, sizeof buf, "n:%.15g", v->number); return buf;
    case FormulaValue::Kind::Text: return "s:" + v->text;
    case FormulaValue::Kind::Bool: return v->boolean ? "b:TRUE" : "b:FALSE";
    case FormulaValue::Kind::Error: return std::string("e:") + cell_error_name(v->error);
    case FormulaValue::Kind::Empty: return "empty";
  }
  return "?";
}

TEST(FormulaRecomputation, TheProgramsRulesForOperatorsFunctionsAndReferences) {
  FakeCells cells;
  FormulaValue flag;
  flag.kind = FormulaValue::Kind::Bool;
  flag.boolean = true;
  FormulaValue div0;
  div0.kind = FormulaValue::Kind::Error;
  div0.error = CellError::Div0;
  // A1:A4 2, 3, "x", TRUE; B1 "3"; D1 #DIV/0!; E1:E2 10, 20; A6 unknown.
  cells.cells_by_place = {{{"", 0, 0}, number(2)},  {{"", 1, 0}, number(3)},  {{"", 2, 0}, text("x")},
                          {{"", 3, 0}, flag},       {{"", 0, 1}, text("3")},  {{"", 0, 3}, div0},
                          {{"", 0, 4}, number(10)}, {{"", 1, 4}, number(20)}, {{"Bill 1", 0, 0}, number(100)}};
  // A price list in G1:H3, a table across in J1:L2, and another sheet's
  // B2:B3 7.25 and 5.
  for (auto [row, name, price] :
       {std::tuple<uint32_t, const char*, double>{0, "Paint", 12.5}, {1, "Tile", 30}, {2, "Brick", 45}}) {
    cells.cells_by_place[{"", row, 6}] = text(name);
    cells.cells_by_place[{"", row, 7}] = number(price);
  }
  for (uint32_t col = 0; col < 3; ++col) {
    cells.cells_by_place[{"", 0, 9 + col}] = number(10.0 * (col + 1));
    cells.cells_by_place[{"", 1, 9 + col}] = text(std::string(1, static_cast<char>('a' + col)));
  }
  cells.cells_by_place[{"Data", 1, 1}] = number(7.25);
  cells.cells_by_place[{"Data", 2, 1}] = number(5);
  cells.unknown = {{"", 5, 0}};
  struct Case {
    const char* formula;
    const char* value;
    bool date1904 = false;
  };
  const Case cases[] = {
      {"2*5", "n:10"},
      {"1+2*3-4/2", "n:5"},
      {"-2^2", "n:4"},  // the sign binds closer than the power
      {"2^3^2", "n:64"},
      {"50%", "n:0.5"},
      {"\"4\"&\"2\"", "s:42"},
      {"A1&\"-\"&0.5", "s:2-0.5"},
      {"A1+B1", "n:5"},  // a text that is a number adds
      {"A3*2", "e:Value"},
      {"C1*2", "n:0"},      // an empty cell is 0 …
      {"C1&\"a\"", "s:a"},  // … and "" to a text
      {"C1", "n:0"},
      {"1/0", "e:Div0"},
      {"D1+1", "e:Div0"},
      {"SUM(A1:A4)", "n:5"},  // a range's texts and flags are passed over
      {"SUM(A1,B1,TRUE)", "n:3"},
      {"SUM(\"3\",1)", "n:4"},
      {"SUM(A1,D1)", "e:Div0"},
      {"ROUND(2.675,2)", "n:2.68"},  // as shown, not as the double below it
      {"ROUND(-2.5,0)", "n:-3"},
      {"ROUND(1234.567,-2)", "n:1200"},
      {"ROUND(1/3,4)", "n:0.3333"},
      {"MIN(A1:A3)", "n:2"},
      {"MAX(A1,10,B1)", "n:10"},
      {"MIN(C1:C5)", "n:0"},
      {"IF(A1>1,\"big\",\"small\")", "s:big"},
      {"IF(A1>5,1)", "b:FALSE"},
      {"IF(A1>5,1,)", "n:0"},
      {"IF(\"x\",1,2)", "e:Value"},
      {"A3=\"X\"", "b:TRUE"},
      {"1<\"a\"", "b:TRUE"},
      {"DATE(2024,3,10)", "n:45361"},
      {"DATE(2024,14,1)", "n:45689"},
      {"DATE(1900,1,1)", "n:1"},
      {"DATE(2024,3,10)", "n:43899", true},
      {"DATE(-1,1,1)", "e:Num"},
      {"SUMIF(A1:A3,\">=3\")", "n:3"},
      {"SUMIF(A1:A2,2,E1:E2)", "n:10"},
      {"HYPERLINK(\"d.pdf\",\"Drawing\")", "s:Drawing"},
      {"TRUE()", "b:TRUE"},
      // OpenDocument's references and separators, and other sheets.
      {"[.A1]*[.A2]", "n:6"},
      {"SUM([.A1:.A2];1)", "n:6"},
      {"['Bill 1'.A1]+1", "n:101"},
      {"[$'Bill 1'.A1:.A1]", "none"},  // a range where one value is read
      {"'Bill 1'!A1*2", "n:200"},
      // A leading "=", as some writers store the formula.
      {"=ROUND(100/3,2)", "n:33.33"},
      {" =2*5", "n:10"},
      // The functions bills, rate sheets and certificates are made of.
      {"ROUNDUP(2.341,2)", "n:2.35"},
      {"ROUNDUP(-2.341,2)", "n:-2.35"},  // away from zero
      {"ROUNDDOWN(2.349,2)", "n:2.34"},
      {"ROUNDDOWN(-2.349,2)", "n:-2.34"},
      {"ROUNDUP(1.1*3,1)", "n:3.3"},  // as shown: 3.3, not the double just above it
      {"ROUNDUP(1234.5,-2)", "n:1300"},
      {"ROUNDDOWN(1234.5,-2)", "n:1200"},
      {"ROUNDUP(5)", "n:5"},
      {"AVERAGE(40,50)", "n:45"},
      {"AVERAGE(A1:A4)", "n:2.5"},  // a range's text and flag passed over
      {"AVERAGE(C1:C3)", "e:Div0"},
      {"ABS(-3.5)", "n:3.5"},
      {"INT(-2.5)", "n:-3"},
      {"INT(2.9)", "n:2"},
      {"MOD(7,3)", "n:1"},
      {"MOD(-7,3)", "n:2"},  // the sign of the divisor
      {"MOD(7,0)", "e:Div0"},
      {"AND(A1>1,A2>1)", "b:TRUE"},
      {"AND(A1>1,A2>5)", "b:FALSE"},
      {"OR(A1>5,A4)", "b:TRUE"},
      {"AND(A1:A4)", "b:TRUE"},
      {"AND(C1:C2)", "e:Value"},
      {"IF(AND(A1>1,A2<5),\"ok\",\"no\")", "s:ok"},
      {"SUMPRODUCT(E1:E2,A1:A2)", "n:80"},
      {"SUMPRODUCT(E1:E2,A1:A3)", "e:Value"},
      {"SUMPRODUCT(A3:A4,E1:E2)", "n:0"},  // a text and a flag count 0
      {"VLOOKUP(\"tile\",G1:H3,2,FALSE)", "n:30"},
      {"VLOOKUP(\"Slate\",G1:H3,2,0)", "e:NA"},
      {"VLOOKUP(\"Tile\",G1:H3,3,0)", "e:Ref"},
      {"VLOOKUP(\"Tile\",G1:H3,0,0)", "e:Value"},
      {"VLOOKUP(1,A1:B2,2,0)", "e:NA"},
      {"VLOOKUP(3,A1:B2,2,0)", "n:0"},  // B2 is empty: shown as 0
      {"HLOOKUP(20,J1:L2,2,FALSE)", "s:b"},
      {"HLOOKUP(25,J1:L2,2)", "s:b"},  // sorted: the last not above it
      {"HLOOKUP(5,J1:L2,2,TRUE)", "e:NA"},
      {"INDEX(H1:H3,2)", "n:30"},
      {"INDEX(G1:H3,3,2)", "n:45"},
      {"INDEX(J1:L1,3)", "n:30"},
      {"INDEX(H1:H3,4)", "e:Ref"},
      {"MATCH(\"brick\",G1:G3,0)", "n:3"},
      {"MATCH(25,J1:L1)", "n:2"},
      {"MATCH(5,J1:L1,1)", "e:NA"},
      {"INDEX(H1:H3,MATCH(\"Brick\",G1:G3,0))", "n:45"},
      {"CONCATENATE(\"Bill \",A1,\"-\",TRUE)", "s:Bill 2-TRUE"},
      {"\"Rate \"&H2", "s:Rate 30"},
      {"Data!B2", "n:7.25"},
      {"Data!B3*2", "n:10"},
      {"SUM(Data!B2:B3)", "n:12.25"},
      {"'Data'!B2:B3", "none"},
      // What is not computed gives nothing, never a guess; an unknown cell
      // stays unknown in every formula over it, never 0.
      {"VLOOKUP(\"x\",A5:B6,2,0)", "none"},
      {"INDEX(A5:A6,2)", "none"},
      {"MATCH(1,A5:A6,0)", "none"},
      {"SUMPRODUCT(A5:A6,A1:A2)", "none"},
      {"AVERAGE(A1:A6)", "none"},
      {"VLOOKUP(\"T*\",G1:H3,2,0)", "none"},
      {"Rate*2", "none"},
      {"A6+1", "none"},
      {"SUM(A1:A6)", "none"},
      {"A:A", "none"},
      {"{1,2}", "none"},
      {"SUMIF(A1:A3,\"x*\")", "none"},
      {"2*", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    auto f = Formula::parse(c.formula);
    int frames = 0;
    EXPECT_EQ(shown(f ? f->evaluate(cells, c.date1904, frames) : std::nullopt), c.value);
    EXPECT_EQ(frames, 0);
  }
  // Whether a formula computes a number whatever its cells hold.
  for (auto [formula, yes] : {std::pair<const char*, bool>{"PRODUCT(2,5)", true},
                              {"VLOOKUP(1,A1:B2,2,0)*2", true},
                              {"IF(A1,1,2)", true},
                              {"IF(A1,\"\",2)", false},
                              {"A1", false},
                              {"\"a\"&1", false}}) {
    SCOPED_TRACE(formula);
    EXPECT_EQ(Formula::parse(formula)->computes_number(), yes);
  }
}

// A formula read by its rows again, after the one parsed before it, gives
// what its own parse gives: where only the rows of its references differ,
// and where more than they does.
TEST(FormulaRecomputation, AFormulaReadAgainByItsRowsIsTheOneItsTextSays) {
  FakeCells cells;
  for (uint32_t r = 0; r < 12; ++r) {
    cells.cells_by_place[{"", r, 0}] = number(r + 1);          // A: 1 … 12
    cells.cells_by_place[{"", r, 3}] = number(10 * (r + 1));   // D: 10 … 120
    cells.cells_by_place[{"", r, 4}] = number(100 * (r + 1));  // E: 100 … 1,200
    cells.cells_by_place[{"Bill 2", r, 0}] = number(1000 + r);
  }
  cells.unknown = {{"", 11, 3}};
  const std::pair<const char*, const char*> pairs[] = {
      {"ROUND(D2*E2,2)", "ROUND(D3*E3,2)"},
      {"D9*E9", "D10*E10"},  // a row of another width
      {"D10*E10", "D9*E9"},
      {"SUM(D2:D9)", "SUM(D9:D3)"},  // corners the other way round
      {"D2*$E$2", "D3*$E$2"},
      {"D2*2", "D3*3"},  // a number is no row
      {"A1+A1", "A2+A3"},
      {"D1+1", "D12+1"},  // a cell not known
      {"D0+1", "D1+1"},   // a name, then a cell
      {"LOG10(2)", "LOG11(2)"},
      {"A1:B", "A2:B"},  // a reference not read
      {"'Bill 2'!A1", "'Bill 1'!A1"},
      {"'Bill 2'!A1", "'Bill 2'!A3"},
      {"[.A1]*[.D1]", "[.A2]*[.D2]"},
      {"[.A1:.A3]", "SUM([.A2:.A4])"},
      {"A1", "A123456789"},
      {"A1", "A1048577"},  // past the last row
      {"A1", "A01"},
      {"A1", "A2 "},
      {"A1", "A2B"},
      {"A1", "A2(1)"},
      {"2*", "3*"},  // no parse to read again
  };
  for (const auto& [before, formula] : pairs) {
    SCOPED_TRACE(std::string(before) + " then " + formula);
    Formula again;
    again.parse_into(before);
    const bool parsed = again.parse_like_last(formula);
    const auto own = Formula::parse(formula);
    ASSERT_EQ(parsed, own.has_value());
    if (!parsed) continue;
    int frames = 0;
    EXPECT_EQ(shown(again.evaluate(cells, false, frames)), shown(own->evaluate(cells, false, frames)));
  }
  // A run down a column, each formula after the one before it.
  Formula column;
  for (uint32_t r = 1; r <= 12; ++r) {
    const std::string n = std::to_string(r);
    ASSERT_TRUE(column.parse_like_last("ROUND(D" + n + "*E" + n + "/3,2)+SUM($A$1:A" + n + ")"));
    int frames = 0;
    const double want = r == 12 ? 0 : std::round(1000.0 * r * r / 3 * 100) / 100 + r * (r + 1) / 2.0;
    EXPECT_EQ(shown(column.evaluate(cells, false, frames)), r == 12 ? "none" : shown(number(want))) << r;
  }
}

// ---- workbooks through the reader ----

std::string describe(const SheetData& s, CellPosition at) {
  const bool listed = std::binary_search(s.uncached_formulas.begin(), s.uncached_formulas.end(), at);
  const CellValue* v = s.values.at_sheet(at.first, at.second);
  if (listed) return v ? "listed, with a value" : "without a result";
  if (!v) return "empty";
  char buf[64];
  switch (v->kind) {
    case CellKind::Int: return "n:" + std::to_string(v->integer);
    case CellKind::Float: std::snprintf(buf, sizeof buf, "n:%.15g", v->number); return buf;
    case CellKind::DateTime: std::snprintf(buf, sizeof buf, "d:%.15g", v->number); return buf;
    case CellKind::Text: return "s:" + v->text;
    case CellKind::Bool: return v->boolean ? "b:TRUE" : "b:FALSE";
    case CellKind::Error: return "e:" + cell_to_text(*v);
    default: return "other";
  }
}

std::string inline_text(const std::string& ref, const std::string& t) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + t + "</t></is></c>";
}

// An .xlsx package with `calc` as the workbook's calculation properties.
testing::Members xlsx_with_calc(const std::vector<testing::XlsxSheet>& sheets, const std::string& calc) {
  testing::Members m = testing::xlsx_members(sheets);
  for (auto& [name, part] : m) {
    if (name == "xl/workbook.xml") part.insert(part.rfind("</workbook>"), calc);
  }
  return m;
}

// Parsed tokens of 2*5, and of a call of NOW(), which is not computed.
std::string tokens_2x5() { return testing::xls_ptg_int(2) + testing::xls_ptg_int(5) + "\x05"; }
std::string tokens_now() { return testing::xls_ptg_call(74, 0); }
std::string stored(double d) {
  testing::Biff b;
  b.f64(d);
  return b.bytes();
}

// A unit merged down over three items, and a heading merged across the
// description, unit and quantity over a unit left in a covered cell, as
// each format writes them.
void write_merged_units(const ScratchDir& dir) {
  const char* heads[] = {"Item", "Description", "Unit", "Qty"};
  std::string xlsx = "<row r=\"1\">";
  for (int c = 0; c < 4; ++c) xlsx += inline_text(std::string(1, static_cast<char>('A' + c)) + "1", heads[c]);
  xlsx += "</row>";
  for (int r = 2; r <= 4; ++r) {
    const std::string n = std::to_string(r);
    xlsx += "<row r=\"" + n + "\">" + inline_text("A" + n, "1." + std::to_string(r - 1)) +
            inline_text("B" + n, "Fill") + (r == 2 ? inline_text("C2", "m3") : "") + "<c r=\"D" + n + "\"><v>" + n +
            "</v></c></row>";
  }
  xlsx += "<row r=\"5\">" + inline_text("B5", "Section B") + inline_text("C5", "nr") + "</row>";
  // A second sheet: a range of two rows and columns whose first cell is a
  // formula without a result.
  testing::write_zip(dir / "merged.xlsx",
                     testing::xlsx_members({{"Bill 1", xlsx,
                                             "<mergeCells><mergeCell ref=\"C2:C4\"/><mergeCell ref=\"B5:D5\"/>"
                                             "</mergeCells>"},
                                            {"Notes",
                                             "<row r=\"1\"><c r=\"A1\"><f>PRODUCT(2,5)</f></c></row><row r=\"3\">" +
                                                 inline_text("A3", "end") + inline_text("B3", "x") + "</row>",
                                             "<mergeCells><mergeCell ref=\"A1:B2\"/></mergeCells>"}}));

  std::vector<testing::XlsCell> cells;
  for (uint16_t c = 0; c < 4; ++c) cells.push_back({0, c, std::string(heads[c])});
  for (uint16_t r = 1; r <= 3; ++r) {
    cells.push_back({r, 0, "1." + std::to_string(r)});
    cells.push_back({r, 1, std::string("Fill")});
    if (r == 1) cells.push_back({1, 2, std::string("m3")});
    cells.push_back({r, 3, static_cast<double>(r + 1)});
  }
  cells.push_back({4, 1, std::string("Section B")});
  cells.push_back({4, 2, std::string("nr")});
  testing::Biff merged;
  merged.u16(2), merged.u16(1), merged.u16(3), merged.u16(2), merged.u16(2);
  merged.u16(4), merged.u16(4), merged.u16(1), merged.u16(3);
  cells.push_back({0, 0, testing::XlsRecord{0x00E5, merged.bytes()}});
  testing::write_xls(dir / "merged.xls", "Bill 1", cells);

  using V = testing::XlsbValue;
  std::vector<std::vector<V>> rows = {
      {std::string("Item"), std::string("Description"), std::string("Unit"), std::string("Qty")}};
  for (int r = 1; r <= 3; ++r) {
    rows.push_back({"1." + std::to_string(r), std::string("Fill"), r == 1 ? V(std::string("m3")) : V(),
                    static_cast<double>(r + 1)});
  }
  rows.push_back({V(), std::string("Section B"), std::string("nr")});
  namespace b = testing::xlsb;
  const std::string merge = b::rec(177, b::u32(2)) + b::rec(176, b::u32(1) + b::u32(3) + b::u32(2) + b::u32(2)) +
                            b::rec(176, b::u32(4) + b::u32(4) + b::u32(1) + b::u32(3)) + b::rec(178, "");
  testing::write_xlsb(dir / "merged.xlsb", {{"Bill 1", rows, 0, merge}});

  auto cell = [](const std::string& t, const std::string& attrs = "") {
    return "<table:table-cell office:value-type=\"string\"" + attrs + "><text:p>" + t + "</text:p></table:table-cell>";
  };
  auto qty = [](int v) {
    return "<table:table-cell office:value-type=\"float\" office:value=\"" + std::to_string(v) + "\"/>";
  };
  std::string ods = "<table:table table:name=\"Bill 1\"><table:table-row>";
  for (const char* h : heads) ods += cell(h);
  ods += "</table:table-row>";
  for (int r = 1; r <= 3; ++r) {
    ods += "<table:table-row>" + cell("1." + std::to_string(r)) + cell("Fill") +
           (r == 1 ? cell("m3", " table:number-rows-spanned=\"3\"") : "<table:covered-table-cell/>") + qty(r + 1) +
           "</table:table-row>";
  }
  ods += "<table:table-row><table:table-cell/>" + cell("Section B", " table:number-columns-spanned=\"3\"") +
         "<table:covered-table-cell office:value-type=\"string\"><text:p>nr</text:p></table:covered-table-cell>"
         "<table:covered-table-cell/></table:table-row>";
  testing::write_zip(dir / "merged.ods", testing::ods_members(ods + "</table:table>", "LibreOffice/7.4"));
}

// A small workbook stream in the mini stream, the root's size giving its
// last byte rather than the end of its last 64-byte sector.
void write_mini_stream_xls(const std::filesystem::path& file) {
  const std::string stream = testing::xls_workbook_stream("Rates", {{0, 0, 7.5}}, {}, false);
  testing::CompoundFileWriter container;
  container.add_stream(testing::CompoundFileWriter::kRoot, "Workbook", stream);
  std::string bytes = container.bytes();
  ASSERT_NE(stream.size() % 64, 0u);
  const uint64_t root = (uint64_t{container.directory_start()} + 1) * 512;
  const auto size = static_cast<uint32_t>(stream.size());
  for (int i = 0; i < 4; ++i) bytes[root + 120 + i] = static_cast<char>(size >> (8 * i));
  testing::write_bytes(file, bytes);
}

TEST(StoredResults, EachCellGivesItsAuthorsFigureOrNone) {
  ScratchDir dir;
  const std::string full_calc = "<calcPr calcId=\"124519\" fullCalcOnLoad=\"1\"/>";
  // A writer that stores 0 for every formula and asks for them all to be
  // calculated on opening; one sheet reads another.
  testing::write_zip(
      dir / "stand-ins.xlsx",
      xlsx_with_calc({{"Bill 1",
                       "<row r=\"1\"><c r=\"A1\"><v>2</v></c><c r=\"B1\"><v>3</v></c>"
                       "<c r=\"C1\"><f>A1*B1</f><v>0</v></c><c r=\"D1\" t=\"str\"><f>\"4\"&amp;\"2\"</f><v>0</v></c>"
                       "<c r=\"E1\"><f>1/0</f><v>0</v></c><c r=\"F1\"><f>VLOOKUP(1,A1:B1,2,0)</f><v>0</v></c>"
                       "<c r=\"G1\"><f>C1*10</f><v>0</v></c><c r=\"H1\"><f>ROUND(C1/7,2)</f><v>0.86</v></c>"
                       "<c r=\"I1\"><f>J1*2</f><v>0</v></c><c r=\"J1\"><f>K1+1</f><v>0</v></c>"
                       "<c r=\"K1\"><f>2*5</f><v>0</v></c><c r=\"L1\"><f>M1+1</f><v>0</v></c>"
                       "<c r=\"M1\"><f>L1+1</f><v>0</v></c></row>"
                       "<row r=\"2\"><c r=\"A2\"><f t=\"shared\" ref=\"A2:B2\" si=\"0\">A1*2</f><v>0</v></c>"
                       "<c r=\"B2\"><f t=\"shared\" si=\"0\"/><v>0</v></c>"
                       "<c r=\"C2\"><f t=\"shared\" si=\"7\"/><v>0</v></c></row>"},
                      {"Summary",
                       "<row r=\"1\"><c r=\"A1\"><f>'Bill 1'!C1+1</f><v>0</v></c>"
                       "<c r=\"B1\"><f>SUM('Bill 1'!A1:C1)</f><v>0</v></c></row>"}},
                     full_calc));
  testing::write_zip(dir / "force.xlsx",
                     xlsx_with_calc({{"Rates", "<row r=\"1\"><c r=\"A1\"><f>2*5</f><v>0</v></c></row>"}},
                                    "<calcPr forceFullCalc=\"1\"/>"));
  // A calculating program's file: its results stand, and only a cell that
  // gives no sign of one is computed.
  testing::write_zip(dir / "calculated.xlsx",
                     xlsx_with_calc({{"Rates",
                                      "<row r=\"1\"><c r=\"A1\"><f>2*5</f><v>0</v></c>"
                                      "<c r=\"B1\" t=\"str\"><f>2*5</f><v></v></c>"
                                      "<c r=\"C1\" t=\"str\"><f>PRODUCT(2,5)</f><v></v></c>"
                                      "<c r=\"D1\" t=\"str\"><f>IF(1&gt;2,\"x\",\"\")</f><v></v></c>"
                                      "<c r=\"E1\"><f>2*5</f></c></row>"}},
                                    "<calcPr calcId=\"191029\"/>"));
  // .xls: a Java writer's calculate-on-open bit without a RECALCID; the
  // same bit beside a RECALCID; a Python writer's empty text.
  using testing::xls_flagged_result;
  using testing::xls_formula;
  testing::write_xls(
      dir / "java.xls", "Rates",
      {xls_formula(0, 0, stored(0), tokens_2x5(), 0x0002), xls_formula(0, 1, stored(4), tokens_now(), 0x0002),
       xls_formula(0, 2, stored(0),
                   testing::xls_ptg_int(2024) + testing::xls_ptg_int(3) + testing::xls_ptg_int(10) +
                       testing::xls_ptg_call(65, 3),
                   0x0002),
       xls_formula(0, 3, stored(0), testing::xls_ptg_ref(0, 0) + testing::xls_ptg_int(2) + "\x05", 0x0002)});
  testing::Biff recalc_id;
  recalc_id.u16(0x01C1), recalc_id.u16(8), recalc_id.u32(0x01C1), recalc_id.u32(191029);
  testing::write_xls(dir / "excel.xls", "Rates", {xls_formula(0, 0, stored(0), tokens_2x5(), 0x0002)},
                     recalc_id.bytes());
  testing::write_xls(dir / "python.xls", "Rates",
                     {xls_formula(0, 0, xls_flagged_result(3), tokens_2x5()),
                      xls_formula(0, 1, xls_flagged_result(3), testing::xls_ptg_str(u""))});
  // .xlsb with and without the flag to calculate on opening (Excel's own
  // flags beside it).
  testing::write_xlsb(dir / "stand-in.xlsb", {{"Rates", {{testing::XlsbFormula{0, tokens_2x5()}}}}}, {.calc_flags = 1});
  testing::write_xlsb(dir / "excel.xlsb", {{"Rates", {{testing::XlsbFormula{0, tokens_2x5()}}}}},
                      {.calc_flags = 0x006A});
  // .ods from a writer that names no program, and from one that does; an
  // error stored as an empty text that shows its code.
  const std::string ods =
      "<table:table table:name=\"Rates\"><table:table-row>"
      "<table:table-cell table:formula=\"of:=2*5\" office:value-type=\"float\" office:value=\"0\"/>"
      "<table:table-cell table:formula=\"of:=[.A1]*3\" office:value-type=\"float\" office:value=\"0\"/>"
      "<table:table-cell table:formula=\"of:=1/0\" office:value-type=\"string\" office:string-value=\"\">"
      "<text:p>#DIV/0!</text:p></table:table-cell>"
      "</table:table-row></table:table>";
  testing::write_zip(dir / "script.ods", testing::ods_members(ods));
  testing::write_zip(dir / "libre.ods", testing::ods_members(ods, "LibreOffice/7.4.7.2$Linux_X86_64"));
  write_merged_units(dir);
  write_mini_stream_xls(dir / "mini.xls");

  struct Case {
    const char* file;
    size_t sheet;
    const char* cell;
    const char* want;
  };
  const Case cases[] = {
      {"stand-ins.xlsx", 0, "C1", "n:6"},
      {"stand-ins.xlsx", 0, "D1", "s:42"},
      {"stand-ins.xlsx", 0, "E1", "e:#Div0"},
      {"stand-ins.xlsx", 0, "F1", "e:#NA"},  // 1 is not in A1
      {"stand-ins.xlsx", 0, "G1", "n:60"},   // a formula of a formula
      {"stand-ins.xlsx", 0, "H1", "n:0.86"},
      {"stand-ins.xlsx", 0, "I1", "n:22"},              // formulas read before they are come to
      {"stand-ins.xlsx", 0, "L1", "without a result"},  // each reads the other
      {"stand-ins.xlsx", 0, "M1", "without a result"},
      {"stand-ins.xlsx", 0, "A2", "n:4"},  // a shared formula
      {"stand-ins.xlsx", 0, "B2", "n:6"},
      {"stand-ins.xlsx", 0, "C2", "without a result"},  // its text is nowhere
      {"stand-ins.xlsx", 1, "A1", "n:7"},
      {"stand-ins.xlsx", 1, "B1", "n:11"},
      {"force.xlsx", 0, "A1", "n:10"},
      {"calculated.xlsx", 0, "A1", "n:0"},
      {"calculated.xlsx", 0, "B1", "n:10"},
      {"calculated.xlsx", 0, "C1", "without a result"},
      {"calculated.xlsx", 0, "D1", "s:"},
      {"calculated.xlsx", 0, "E1", "n:10"},
      {"java.xls", 0, "A1", "n:10"},
      {"java.xls", 0, "B1", "n:4"},  // not computed, and no stand-in's 0
      {"java.xls", 0, "C1", "n:45361"},
      {"java.xls", 0, "D1", "n:20"},
      {"excel.xls", 0, "A1", "n:0"},
      {"python.xls", 0, "A1", "n:10"},
      {"python.xls", 0, "B1", "s:"},
      {"stand-in.xlsb", 0, "A1", "n:10"},
      {"excel.xlsb", 0, "A1", "n:0"},
      // A book that asks for no calculation, left uncalculated: its stored
      // figures are its author's, and the cells are noted.
      {"script.ods", 0, "A1", "n:0"},
      {"script.ods", 0, "B1", "n:0"},
      {"script.ods", 0, "C1", "e:#Div0"},
      {"libre.ods", 0, "A1", "n:0"},
      {"libre.ods", 0, "C1", "e:#Div0"},
      {"merged.xlsx", 0, "C4", "s:m3"},
      {"merged.xls", 0, "C4", "s:m3"},
      {"merged.xlsb", 0, "C4", "s:m3"},
      {"merged.ods", 0, "C4", "s:m3"},
      {"merged.ods", 0, "C3", "s:m3"},
      {"merged.xlsx", 0, "C5", "empty"},
      {"merged.xls", 0, "C5", "empty"},
      {"merged.xlsb", 0, "C5", "empty"},
      {"merged.ods", 0, "C5", "empty"},
      {"merged.ods", 0, "B5", "s:Section B"},
      {"merged.xlsx", 1, "A2", "without a result"},
      {"merged.xlsx", 1, "B1", "empty"},
      {"merged.xlsx", 1, "B2", "empty"},
      {"mini.xls", 0, "A1", "n:7.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.cell);
    auto book = WorkbookReader::open(dir / c.file);
    ASSERT_TRUE(book) << book.error().message;
    auto sheet = book->read_sheet(c.sheet);
    ASSERT_TRUE(sheet) << sheet.error().message;
    EXPECT_EQ(describe(*sheet, *parse_cell_ref(c.cell)), c.want);
  }
  // The cells whose stored figures were kept against their formulas.
  for (auto [file, kept] : {std::pair<const char*, std::vector<CellPosition>>{"script.ods", {{0, 0}}},
                            {"calculated.xlsx", {{0, 0}}},
                            {"excel.xls", {{0, 0}}},
                            {"stand-ins.xlsx", {}},
                            {"java.xls", {}}}) {
    SCOPED_TRACE(file);
    auto book = WorkbookReader::open(dir / file);
    ASSERT_TRUE(book) << book.error().message;
    auto sheet = book->read_sheet(0);
    ASSERT_TRUE(sheet) << sheet.error().message;
    EXPECT_EQ(sheet->kept_results, kept);
  }
  // The BoQ preview takes such a figure as stored and says which cells hold one.
  testing::write_zip(
      dir / "kept.xlsx",
      xlsx_with_calc({{"Bill 1", "<row r=\"1\">" + inline_text("A1", "Item") + inline_text("B1", "Description") +
                                     inline_text("C1", "Qty") + inline_text("D1", "Rate") + "</row><row r=\"2\">" +
                                     inline_text("A2", "1.1") + inline_text("B2", "Walls") +
                                     "<c r=\"C2\"><f>2*5</f><v>4</v></c><c r=\"D2\"><v>3</v></c></row>"}},
                     "<calcPr calcId=\"191029\"/>"));
  auto noted = read_boq_workbook(dir / "kept.xlsx");
  ASSERT_TRUE(noted) << noted.error().message;
  ASSERT_EQ(noted->rows.size(), 1u);
  EXPECT_EQ(noted->rows[0].qty, "4");
  std::vector<std::string> findings;
  for (const ImportFinding& f : noted->findings) findings.push_back(f.area + ": " + f.text);
  EXPECT_EQ(findings, std::vector<std::string>{"Bill 1 cell C2: " + std::string(kKeptResultsNote)});

  // The BoQ preview reads the merged unit against each item, and the
  // heading once, as a description.
  for (const char* file : {"merged.xlsx", "merged.xls", "merged.xlsb", "merged.ods"}) {
    SCOPED_TRACE(file);
    auto preview = read_boq_workbook(dir / file);
    ASSERT_TRUE(preview) << preview.error().message;
    std::vector<std::string> rows;
    for (const ImportRow& r : preview->rows)
      rows.push_back(r.reference + "|" + r.description + "|" + r.unit + "|" + r.qty);
    EXPECT_EQ(rows, (std::vector<std::string>{"1.1|Fill|m3|2", "1.2|Fill|m3|3", "1.3|Fill|m3|4", "|Section B||"}));
  }
}

}  // namespace
}  // namespace corvane
