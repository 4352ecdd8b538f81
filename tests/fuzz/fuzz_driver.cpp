// The program the fuzzing script runs on each mutated file: it reads the
// file the way the application does (a BoQ import preview, the rows the
// other imports read and every sheet of a workbook, a BoQ preview from a PDF,
// a schedule from an XER file, a project file) and ends normally whatever the reader
// answers. A crash or a hang here is what the script looks for.
//   corvane_fuzz_read FILE        reads one file
//   corvane_fuzz_read --seeds DIR writes the small seed files made here
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "export/workbook_rows.h"
#include "import/boq_excel.h"
#include "import/boq_pdf.h"
#include "import/workbook_reader.h"
#include "repo/files/cvz_reader.h"
#include "repo/schedule/store.h"
#include "support/pdf_writer.h"
#include "support/spreadsheet_fixtures.h"
#include "support/xlsb_writer.h"

namespace fs = std::filesystem;
using namespace corvane;

namespace {

const char kSheetData[] =
    "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
    "<c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"D1\" t=\"s\"><v>3</v></c><c r=\"E1\" t=\"s\"><v>4</v></c></row>"
    "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>1.1</t></is></c>"
    "<c r=\"B2\" t=\"inlineStr\"><is><r><t>Exca</t></r><r><t>vation</t></r><rPh><t>x</t></rPh></is></c>"
    "<c r=\"C2\" t=\"str\"><v>m3</v></c><c r=\"D2\" s=\"1\"><v>12.5</v></c>"
    "<c r=\"E2\"><f>D2*2</f><v>25</v></c></row>"
    "<row r=\"3\"><c r=\"A3\" t=\"b\"><v>1</v></c><c r=\"B3\" t=\"e\"><v>#N/A</v></c>"
    "<c r=\"C3\" t=\"d\"><v>2024-01-31T00:00:00</v></c><c r=\"D3\"><f t=\"shared\" si=\"0\" ref=\"D3:D4\">A3+1</f>"
    "<v>2</v></c></row><row r=\"4\"><c r=\"D4\"><f t=\"shared\" si=\"0\"/><v>3</v></c></row>";
const char kSharedStrings[] =
    "<si><t>Item</t></si><si><t>Description</t></si><si><t>Unit</t></si><si><t>Qty</t></si>"
    "<si><t xml:space=\"preserve\">Rate &amp; amount_x0020_</t></si>";
const char kStyles[] =
    "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/></numFmts>"
    "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/></cellXfs>";
const char kLinks[] =
    "<hyperlinks><hyperlink ref=\"B2\" r:id=\"rId1\"/><hyperlink ref=\"C2\" location=\"'S'!A1\"/></hyperlinks>";
const char kSheetRels[] =
    "<?xml version=\"1.0\"?><Relationships "
    "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" "
    "Target=\"D-101.pdf\" TargetMode=\"External\"/></Relationships>";
const char kOdsTables[] =
    "<table:table table:name=\"Bill 5\"><table:table-row>"
    "<table:table-cell office:value-type=\"string\"><text:p>Item</text:p></table:table-cell>"
    "<table:table-cell office:value-type=\"string\"><text:p>Description</text:p></table:table-cell>"
    "<table:table-cell office:value-type=\"string\"><text:p>Qty</text:p></table:table-cell>"
    "</table:table-row><table:table-row-group><table:table-row table:number-rows-repeated=\"3\">"
    "<table:table-cell office:value-type=\"string\"><text:p>5.1</text:p></table:table-cell>"
    "<table:table-cell><text:p>Tiles<text:s text:c=\"3\"/>and <text:span>grout</text:span></text:p>"
    "<text:p>second<text:tab/>line</text:p></table:table-cell>"
    "<table:table-cell office:value-type=\"float\" office:value=\"2.25\" "
    "table:number-columns-repeated=\"2\"/>"
    "<table:table-cell table:formula=\"of:=[.C2]*2\" office:value-type=\"float\" office:value=\"4.5\"/>"
    "</table:table-row></table:table-row-group></table:table>"
    "<table:table table:name=\"Dates\"><table:table-row>"
    "<table:table-cell office:value-type=\"date\" office:date-value=\"2024-01-31\"/>"
    "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"true\"/>"
    "<table:table-cell calcext:value-type=\"error\"><text:p>#DIV/0!</text:p></table:table-cell>"
    "</table:table-row></table:table>";

// Rows that each hold a cell in column A and one in column XFD: a small file
// whose used range is the sheet's full width.
std::string far_column_rows() {
  std::string xml;
  for (int r = 1; r <= 40; ++r) {
    const std::string n = std::to_string(r);
    xml += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>Item " + n + "</t></is></c><c r=\"XFD" + n +
           "\"><v>" + n + "</v></c></row>";
  }
  return xml;
}

// Text with characters XML 1.0 forbids or discourages, escaped and raw.
const char kNoncharacterRows[] =
    "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Description</t></is></c>"
    "<c r=\"B1\" t=\"inlineStr\"><is><t>Rate</t></is></c></row>"
    "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>Wall_xFFFE__xFFFF__x0001_\xEF\xB7\x90"
    "end</t></is></c>"
    "<c r=\"B2\"><v>5</v></c></row>";

// Formulas a script stored without calculating them: empty, self-closed and
// blank values, of each result type, and a hidden sheet of the same.
const char kEmptyValueRows[] =
    "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Description</t></is></c>"
    "<c r=\"B1\" t=\"inlineStr\"><is><t>Qty</t></is></c><c r=\"C1\" t=\"inlineStr\"><is><t>Rate</t></is></c>"
    "<c r=\"D1\" t=\"inlineStr\"><is><t>Amount</t></is></c></row>"
    "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>Walls</t></is></c><c r=\"B2\"><f>10*4</f><v></v></c>"
    "<c r=\"C2\"><f>2.5</f><v/></c><c r=\"D2\"><f>B2*C2</f><v> </v></c></row>"
    "<row r=\"3\"><c r=\"A3\" t=\"str\"><f>\"Roof\"</f><v></v></c><c r=\"B3\" t=\"b\"><f>TRUE()</f><v/></c>"
    "<c r=\"C3\" t=\"e\"><f>1/0</f><v></v></c><c r=\"D3\" t=\"n\"><f t=\"shared\" si=\"0\" ref=\"D3:D4\">"
    "B3*C3</f><v></v></c></row><row r=\"4\"><c r=\"D4\"><f t=\"shared\" si=\"0\"/><v/></c></row>";

int write_seeds(const fs::path& dir) {
  fs::create_directories(dir);
  {
    testing::Members book = testing::xlsx_members({{"Bill 1", kEmptyValueRows}, {"Old", kEmptyValueRows}});
    for (auto& [name, text] : book) {
      if (name != "xl/workbook.xml") continue;
      const size_t at = text.find("name=\"Old\"");
      text.insert(at, "state=\"hidden\" ");
    }
    testing::write_zip(dir / "empty-values.xlsx", book);
  }
  testing::write_zip(dir / "far-columns.xlsx", testing::xlsx_members({{"Sheet 1", far_column_rows()}}));
  testing::write_zip(dir / "noncharacters.xlsx", testing::xlsx_members({{"Sheet 1", kNoncharacterRows}}));
  testing::write_pdf(dir / "bomb.pdf", {{{"1.1|Excavation|m3|12.5|4.00|50.00"}}}, {.inflated_bytes = 2u << 20});
  testing::write_zip(dir / "seed.xlsx",
                     testing::xlsx_members({{"Bill 1", kSheetData, kLinks, kSheetRels}, {"Notes", "<row r=\"1\"/>"}},
                                           kSharedStrings, kStyles));
  testing::write_zip(dir / "seed.ods", testing::ods_members(kOdsTables));
  testing::write_zip(
      dir / "seed.cvz",
      {{"manifest.json", R"({"format": "cvz", "schema": 18, "version": 1, "exported_by": "A"})"},
       {"project.json", R"({"project":{"columns":["id","uuid","code"],"rows":[[1,"01J","P-1"]]},"tables":{)"
                        R"("bills":[["id","no"],[[1,"1"],[2,"2",3]]],"periods":{"columns":["id"],"rows":[[1.5]]}}})"}});
  testing::write_xls(dir / "seed.xls", "Bill 6",
                     {{0, 0, std::string("Item")},
                      {0, 1, std::string("Description")},
                      {0, 2, std::string("Rate")},
                      {1, 0, std::string("6.1")},
                      {1, 1, std::string("Paint")},
                      {1, 2, 7.5},
                      {2, 2, int32_t{12}}});
  // Formula results of each kind, a text result continued in a second
  // record, and a boolean.
  const std::string head("\x01\x00\x02\x00\x0F\x00", 6), tail("\x00\x00\x00\x00\x00\x00\x03\x00\x1E\x01\x00", 11);
  testing::write_xls(dir / "formulas.xls", "Bill 7",
                     {{0, 0, std::string("Qty")},
                      {1, 0,
                       testing::XlsRecord{0x0006, std::string("\x01\x00\x00\x00\x0F\x00", 6) +
                                                      std::string("\0\0\0\0\0\0\x44\x40", 8) + tail}},
                      {1, 1,
                       testing::XlsRecord{0x0006, std::string("\x01\x00\x01\x00\x0F\x00", 6) +
                                                      std::string("\0\0\0\0\0\0\xFF\xFF", 8) + tail}},
                      {1, 1,
                       testing::XlsRecord{0x0207, std::string("\x05\x00\x00"
                                                              "ab",
                                                              5)}},
                      {1, 1,
                       testing::XlsRecord{0x003C, std::string("\x01"
                                                              "c\0d\0e\0",
                                                              7)}},
                      {1, 2, testing::XlsRecord{0x0006, head + std::string("\x01\0\x01\0\0\0\xFF\xFF", 8) + tail}},
                      {1, 3, testing::XlsRecord{0x0205, std::string("\x01\x00\x03\x00\x0F\x00\x07\x01", 8)}}});
  // Binary workbooks as a web spreadsheet library writes them: a cell right
  // after another of its row as the short record without its column, a gap
  // (an empty spacer column) and a formula in full records.
  const std::string amount_tokens = "\x24" + testing::xlsb::u32(1) + testing::xlsb::u16(0xC003) + "\x24" +
                                    testing::xlsb::u32(1) + testing::xlsb::u16(0xC004) + "\x05";
  const std::vector<testing::XlsbSheet> short_sheets = {
      {"Bill 8",
       {{"Item", "Description", std::monostate{}, "Qty", "Rate", "Amount"},
        {"8.1", "Screed", std::monostate{}, 12.5, 40.0, testing::XlsbFormula{500, amount_tokens}},
        {"8.2", "Skirting", std::monostate{}, 3.0, std::string("n/a"), true}}},
      {"Notes", {{"Checked"}}, 1}};
  testing::write_xlsb(dir / "short-records.xlsb", short_sheets, {testing::XlsbCells::Short, true});
  testing::write_xlsb(dir / "short-inline.xlsb", short_sheets, {testing::XlsbCells::Short, false});
  testing::write_pdf(
      dir / "seed.pdf",
      {{{"BILL NO. 1 - EARTHWORKS", "1.1|Excavation|m3|12.5|4.00|50.00", "1.2|Fill, imported|m3|3|10.00|30.00"}},
       {{"Bill 2 Concrete", "2.1|Blinding|m2|10|2.50|25.00"}, true}});
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--seeds") == 0) return write_seeds(argv[2]);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE | --seeds DIR\n", argv[0]);
    return 2;
  }
  const fs::path file = argv[1];
  if (file.extension() == ".xer") {
    auto xer = read_xer_path(file, [](uint8_t) { return false; });
    std::printf("%s\n", xer ? "xer read" : xer.error().message.c_str());
    return 0;
  }
  if (file.extension() == ".cvz") {
    auto cvz = read_cvz_file(file);
    std::printf("cvz: %s\n", cvz ? "read" : cvz.error().message.c_str());
    return 0;
  }
  if (file.extension() == ".pdf") {
    auto pdf = preview_boq_file(file);
    std::printf("pdf: %s\n", pdf ? "read" : pdf.error().message.c_str());
    return 0;
  }
  // The .xls parser runs in a child process, whose crash the reader tells
  // only as a damaged file; no mutant of a small file may come near the
  // child's limits, so that answer is a crash of the parser.
  const bool legacy = file.extension() == ".xls";
  auto check = [&](const std::string& message) {
    if (legacy && message == "The file is damaged.") std::abort();
    return message.c_str();
  };
  auto preview = read_boq_workbook(file);
  std::printf("preview: %s\n", preview ? "read" : check(preview.error().message));
  auto rows = read_first_sheet_rows(file);
  std::printf("rows: %s\n", rows ? "read" : check(rows.error().message));
  auto reader = WorkbookReader::open(file);
  if (!reader) {
    std::printf("reader: %s\n", check(reader.error().message));
    return 0;
  }
  for (size_t i = 0; i < reader->sheet_names().size(); ++i) {
    auto sheet = reader->read_sheet(i);
    std::printf("sheet %zu: %s\n", i, sheet ? "read" : check(sheet.error().message));
  }
  return 0;
}
