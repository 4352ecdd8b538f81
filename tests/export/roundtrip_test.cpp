// Workbooks written through the helpers, read back by our reader and by an
// independent one: the same texts, numbers, formulas, formats and settings.
#include <gtest/gtest.h>

#include <set>

#include "export/xlsx.h"
#include "import/workbook_reader.h"
#include "import/zip_members.h"
#include "support/spreadsheet_fixtures.h"
#include "util/numbers.h"

namespace corvane {
namespace {

using testing::ScratchDir;

// Writes one sample workbook through the export helpers and reads it back in three ways: with
// WorkbookReader, as raw zip members, and with a Python script running openpyxl. Each test calls
// write_sample on a file in its own scratch folder, so no test depends on another. The positions
// in the tests follow from the order of the writes in write_sample, so a row added or moved there
// shifts the expectations in both readers. Rows and columns count from 0 in the C++ calls and from
// 1 in cell references and in the script, so row 2, column 4 is E3.
const char kArabic[] = "\u0623\u0639\u0645\u0627\u0644 \u0627\u0644\u062d\u0641\u0631";

// One sheet through the helpers: title, headings, texts, numbers, formulas.
void write_sample(const std::filesystem::path& file) {
  XlsxWorkbook wb = new_workbook(file);
  // A failed ASSERT in this helper returns only from the helper. The calling test is marked as
  // failed but still runs on, and then meets a missing or incomplete file.
  ASSERT_TRUE(wb);
  WorkbookFormats f = build_workbook_formats(wb);
  std::set<std::string> used;
  lxw_error e = LXW_NO_ERROR;
  // The colon and the slash are not allowed in a sheet name and come back as hyphens, which is why
  // the readers expect "Bill 1- Site-works".
  lxw_worksheet* ws = add_worksheet(wb, unique_sheet_name("Bill 1: Site/works", used), e);
  ASSERT_NE(ws, nullptr);
  SheetWriter sheet;
  ASSERT_EQ(begin_sheet(ws, f, "Bill of quantities\nPhase 1", {"Ref", "Description", "Qty", "Rate", "Amount"}, sheet),
            LXW_NO_ERROR);
  struct Row {
    const char *ref, *description, *qty, *rate;
  };
  // Each row carries an awkward text: a line break that must survive, right-to-left script, and a
  // tab that is dropped, so "Tab\there" reads back as "Tabhere". The numbers cover a long
  // fraction, a negative quantity and a zero.
  const Row rows[] = {{"A-001", "Excavation\nin rock", "1234.5678", "12.5"},
                      {"A-002", kArabic, "-0.5", "1000000"},
                      {"A-003", "Tab\there", "0", "0.01"}};
  // The title fills row 0 and the headings row 1, so the body starts at row 2.
  uint32_t r = 2;
  for (const Row& row : rows) {
    // The parsed values are dereferenced unchecked, so every number in the table above has to be
    // valid decimal text.
    Decimal qty = *parse_decimal(row.qty), rate = *parse_decimal(row.rate);
    ASSERT_EQ(write_text_cell(sheet, r, 0, row.ref), LXW_NO_ERROR);
    ASSERT_EQ(write_text_cell(sheet, r, 1, row.description), LXW_NO_ERROR);
    ASSERT_EQ(write_number_cell(sheet, r, 2, qty, f.number_format), LXW_NO_ERROR);
    ASSERT_EQ(write_number_cell(sheet, r, 3, rate, f.money_format), LXW_NO_ERROR);
    // The formula is passed without a leading equals sign, together with the result to cache. That
    // result is computed here in decimals and rounded as ROUND does, halves away from zero,
    // because a reader that does not calculate sees only the cached number.
    ASSERT_EQ(write_formula_cell(sheet, r, 4, "ROUND(" + cell_ref(r, 2) + "*" + cell_ref(r, 3) + ",2)",
                                 (qty * rate).round_half_away(2), f.money_format),
              LXW_NO_ERROR);
    ++r;
  }
  // After the loop r is 5, so the percentage and the date share row 5 and the three links follow
  // in rows 6 to 8.
  ASSERT_EQ(write_number_cell(sheet, r, 3, *parse_decimal("0.125"), f.pct_format), LXW_NO_ERROR);
  // The cell holds a plain serial number; only its format makes a reader take it for a date.
  ASSERT_EQ(write_number_cell(sheet, r, 4, Decimal(45292), f.date_format), LXW_NO_ERROR);
  ASSERT_EQ(write_link_cell(ws, r + 1, 1, "https://example.com/spec.pdf", "Spec", f.text_format), LXW_NO_ERROR);
  // A target longer than the format allows becomes plain text.
  const std::string long_link = "https://example.com/" + std::string(2100, 'a');
  ASSERT_EQ(write_link_cell(ws, r + 2, 1, long_link, "Too long", f.text_format), LXW_NO_ERROR);
  // With no display text, the target itself becomes the cell's text, all 20 + 2100 = 2120
  // characters of it.
  ASSERT_EQ(write_link_cell(ws, r + 3, 1, long_link, "", f.text_format), LXW_NO_ERROR);
  // The writer is moved away here, so this has to come after the last cell written through it and
  // before the save.
  ASSERT_EQ(apply_column_widths(std::move(sheet)), LXW_NO_ERROR);
  ASSERT_EQ(wb.save(), LXW_NO_ERROR);
}

TEST(WorkbookRoundTrip, OurReaderSeesWhatTheHelpersWrote) {
  ScratchDir dir;
  const auto file = dir / "sample.xlsx";
  write_sample(file);
  auto reader = WorkbookReader::open(file);
  ASSERT_TRUE(reader) << reader.error().message;
  ASSERT_EQ(reader->sheet_names(), std::vector<std::string>{"Bill 1- Site-works"});
  auto sheet = reader->read_sheet(0);
  ASSERT_TRUE(sheet) << sheet.error().message;
  const CellRange& v = sheet->values;
  EXPECT_EQ(v.first_row(), 0u);
  EXPECT_EQ(v.first_col(), 0u);
  // Nine rows: title, headings, three items, the percentage and date row, and three links.
  EXPECT_EQ(v.height(), 9u);
  EXPECT_EQ(v.width(), 5u);
  EXPECT_EQ(v.at(0, 0).text, "Bill of quantities\nPhase 1");
  EXPECT_EQ(v.at(1, 4).text, "Amount");
  EXPECT_EQ(v.at(2, 1).text, "Excavation\nin rock");
  EXPECT_EQ(v.at(3, 1).text, kArabic);
  EXPECT_EQ(v.at(4, 1).text, "Tabhere");
  EXPECT_EQ(v.at(2, 2).kind, CellKind::Float);
  // Numbers are stored as binary doubles, so these checks allow for a tiny rounding difference.
  EXPECT_DOUBLE_EQ(v.at(2, 2).number, 1234.5678);
  EXPECT_DOUBLE_EQ(v.at(3, 2).number, -0.5);
  EXPECT_DOUBLE_EQ(v.at(3, 3).number, 1000000);
  EXPECT_DOUBLE_EQ(v.at(2, 4).number, 15432.10);  // cached 1234.5678 × 12.5 = 15432.0975
  EXPECT_DOUBLE_EQ(v.at(3, 4).number, -500000);
  EXPECT_EQ(v.at(5, 4).kind, CellKind::DateTime);  // the date format makes it a date
  EXPECT_EQ(v.at(5, 3).kind, CellKind::Float);     // a percentage stays a number
  EXPECT_EQ(v.at(6, 1).text, "Spec");
  EXPECT_EQ(v.at(7, 1).text, "Too long");
  EXPECT_EQ(v.at(8, 1).text.size(), 2120u);  // the target itself, shown as text
  EXPECT_EQ(*sheet->formulas.at_sheet(2, 4), "ROUND(C3*D3,2)");
  EXPECT_EQ(*sheet->formulas.at_sheet(4, 4), "ROUND(C5*D5,2)");

  // The cursor starts at the first body row. The last text, "15432.1", shows that a formula cell
  // yields its cached number, printed without the trailing zero.
  RowCursor rows{&v, 2};
  EXPECT_EQ(next_row_texts(rows),
            (std::vector<std::string>{"A-001", "Excavation\nin rock", "1234.5678", "12.5", "15432.1"}));

  // The long targets were written as text.
  EXPECT_EQ(sheet->links, (SheetLinks{{{6, 1}, "https://example.com/spec.pdf"}}));
}

TEST(WorkbookRoundTrip, DocumentPropertiesNameTheProduct) {
  ScratchDir dir;
  const auto file = dir / "props.xlsx";
  write_sample(file);
  ZipArchive::OpenError oe;
  auto zip = ZipArchive::open(file, oe);
  ASSERT_TRUE(zip);
  // Creator and company live in two different parts of the package, so both are read straight from
  // the zip.
  EXPECT_NE(zip->read("docProps/core.xml")->find("<dc:creator>Corvane</dc:creator>"), std::string::npos);
  EXPECT_NE(zip->read("docProps/app.xml")->find("<Company>Corvane</Company>"), std::string::npos);
}

// The file is loaded twice because openpyxl returns either the formulas or, with data_only, the
// cached results, never both from one load. A colour that is not a plain RGB string is reported as
// None, which keeps the output printable as JSON.
const char kOpenpyxlScript[] = R"PY(
import json, sys, openpyxl
path = sys.argv[1]
wb = openpyxl.load_workbook(path)
cached = openpyxl.load_workbook(path, data_only=True)
ws, wc = wb.worksheets[0], cached.worksheets[0]
def font(c):
    rgb = c.font.color.rgb if c.font.color is not None else None
    return {"name": c.font.name, "size": float(c.font.sz), "bold": bool(c.font.b),
            "color": rgb if isinstance(rgb, str) else None}
out = {
  "sheets": wb.sheetnames,
  "creator": wb.properties.creator,
  "freeze": ws.freeze_panes,
  "titles": str(ws.print_title_rows),
  "orientation": ws.page_setup.orientation,
  "fitToPage": bool(ws.sheet_properties.pageSetUpPr.fitToPage),
  # an absent fitToWidth means the format's default, one page
  "fitToWidth": 1 if ws.page_setup.fitToWidth is None else ws.page_setup.fitToWidth,
  "fitToHeight": ws.page_setup.fitToHeight,
  "title": ws["A1"].value, "titleFont": font(ws["A1"]),
  "heading": ws["B2"].value, "headingFont": font(ws["B2"]),
  "headingFill": ws["B2"].fill.fgColor.rgb, "headingFillType": ws["B2"].fill.fill_type,
  "headingWrap": bool(ws["B2"].alignment.wrap_text), "headingValign": ws["B2"].alignment.vertical,
  "textFont": font(ws["A3"]),
  "descriptions": [ws.cell(row=r, column=2).value for r in (3, 4, 5)],
  "qty": ws["C3"].value, "qtyFormat": ws["C3"].number_format,
  "money": ws["D4"].value, "moneyFormat": ws["D4"].number_format,
  "formula": ws["E3"].value, "cached": [wc.cell(row=r, column=5).value for r in (3, 4, 5)],
  "pctFormat": ws["D6"].number_format, "dateFormat": ws["E6"].number_format,
  "link": ws["B7"].hyperlink.target if ws["B7"].hyperlink else None,
  "longLink": ws["B8"].hyperlink.target if ws["B8"].hyperlink else None,
  "longText": ws["B8"].value,
}
print(json.dumps(out))
)PY";

TEST(WorkbookRoundTrip, AnIndependentReaderAgrees) {
  auto python = testing::openpyxl_python();
  if (!python) GTEST_SKIP() << "python3 with openpyxl is not available";
  ScratchDir dir;
  const auto file = dir / "independent.xlsx";
  write_sample(file);
  auto out = testing::run_openpyxl(*python, dir.path(), kOpenpyxlScript, file);
  ASSERT_TRUE(out.is_object()) << out.dump();
  EXPECT_EQ(out["sheets"], nlohmann::json::array({"Bill 1- Site-works"}));
  EXPECT_EQ(out["creator"], "Corvane");
  // The freeze position names the first cell that scrolls, so A3 keeps the title and headings in
  // view, while "$2:$2" repeats only the headings on each printed page.
  EXPECT_EQ(out["freeze"], "A3");
  EXPECT_EQ(out["titles"], "$2:$2");
  EXPECT_EQ(out["orientation"], "landscape");
  EXPECT_EQ(out["fitToPage"], true);
  EXPECT_EQ(out["fitToWidth"], 1);
  // Zero means no limit: the sheet is fitted to one page in width and may run to as many pages in
  // height as it needs.
  EXPECT_EQ(out["fitToHeight"], 0);
  EXPECT_EQ(out["title"], "Bill of quantities\nPhase 1");
  // Colours read back as ARGB, so the leading FF is the opacity and the remaining six digits are
  // the colour.
  EXPECT_EQ(out["titleFont"],
            (nlohmann::json{{"name", "Arial"}, {"size", 14.0}, {"bold", true}, {"color", "FF4B5832"}}));
  EXPECT_EQ(out["heading"], "Description");
  EXPECT_EQ(out["headingFont"],
            (nlohmann::json{{"name", "Arial"}, {"size", 10.0}, {"bold", true}, {"color", "FFFFFFFF"}}));
  EXPECT_EQ(out["headingFill"], "FF4B5832");
  EXPECT_EQ(out["headingFillType"], "solid");
  EXPECT_EQ(out["headingWrap"], true);
  EXPECT_EQ(out["headingValign"], "center");
  EXPECT_EQ(out["textFont"]["name"], "Arial");
  EXPECT_EQ(out["textFont"]["size"], 10.0);
  EXPECT_EQ(out["textFont"]["bold"], false);
  EXPECT_EQ(out["descriptions"], nlohmann::json::array({"Excavation\nin rock", kArabic, "Tabhere"}));
  EXPECT_EQ(out["qty"], 1234.5678);
  EXPECT_EQ(out["qtyFormat"], "#,##0.0000");
  EXPECT_EQ(out["money"], 1000000);
  EXPECT_EQ(out["moneyFormat"], "#,##0.00");
  EXPECT_EQ(out["formula"], "=ROUND(C3*D3,2)");
  // JSON numbers compare by value, so it does not matter whether Python prints a whole amount as
  // an integer or a float.
  EXPECT_EQ(out["cached"], nlohmann::json::array({15432.1, -500000, 0}));
  EXPECT_EQ(out["pctFormat"], "0.0%");
  EXPECT_EQ(out["dateFormat"], "yyyy-mm-dd");
  EXPECT_EQ(out["link"], "https://example.com/spec.pdf");
  EXPECT_TRUE(out["longLink"].is_null());
  EXPECT_EQ(out["longText"], "Too long");
}

}  // namespace
}  // namespace corvane
