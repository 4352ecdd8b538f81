// The BoQ import from workbooks: header words, cell texts, number texts,
// link texts, and whole previews of small workbooks made here.
#include "import/boq_excel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "export/xlsx.h"
#include "support/spreadsheet_fixtures.h"

namespace corvane {
namespace {

using testing::ScratchDir;

CellRange text_rows(const std::vector<std::vector<std::string>>& rows, uint32_t first_row = 0, uint32_t first_col = 0) {
  std::vector<CellRange::Placed> cells;
  for (uint32_t r = 0; r < rows.size(); ++r) {
    for (uint32_t c = 0; c < rows[r].size(); ++c) {
      if (!rows[r][c].empty()) cells.push_back({first_row + r, first_col + c, CellValue::of_text(rows[r][c])});
    }
  }
  return CellRange(std::move(cells));
}

using Cols = std::map<BoqRole, uint32_t>;

TEST(FindBoqHeaderRow, RolesFromTheWordsOfOneRow) {
  struct Case {
    std::vector<std::string> row;
    std::optional<Cols> cols;  // nothing: not a header
  };
  const Case cases[] = {
      {{"Item", "Description", "Unit", "Qty", "Rate", "Amount"},
       Cols{{BoqRole::Ref, 0},
            {BoqRole::Description, 1},
            {BoqRole::Unit, 2},
            {BoqRole::Qty, 3},
            {BoqRole::Rate, 4},
            {BoqRole::Amount, 5}}},
      {{"No.", "Item", "Description"}, std::nullopt},
      {{"No.", "Item", "Description", "Unit"}, Cols{{BoqRole::Ref, 0}, {BoqRole::Description, 2}, {BoqRole::Unit, 3}}},
      {{"Description", "Qty"}, std::nullopt},
      {{"Description", "Qty", "Corvane item key (do not edit)"},
       Cols{{BoqRole::Description, 0}, {BoqRole::Qty, 1}, {BoqRole::Key, 2}}},
      {{"Item", "Unit", "Qty", "Rate", "Amount"}, std::nullopt},
      {{"DESCRIPTION.", "UoM", "Qty (m3)"}, Cols{{BoqRole::Description, 0}, {BoqRole::Unit, 1}, {BoqRole::Qty, 2}}},
      {{" Description ", "Quantity Billed", "Rate (USD)"},
       Cols{{BoqRole::Description, 0}, {BoqRole::Qty, 1}, {BoqRole::Rate, 2}}},
      {{"description...", "Unit Rate", "Amount (SAR)"},
       Cols{{BoqRole::Description, 0}, {BoqRole::Rate, 1}, {BoqRole::Amount, 2}}},
      {{"Desc", "Unit", "Qty", "Rate"}, std::nullopt},
      {{"Description of Works", "Total Price", "Bill No.", "Remarks"},
       Cols{{BoqRole::Description, 0}, {BoqRole::Bill, 2}, {BoqRole::Remarks, 3}}},
      {{"Details", "S/N", "Links", "Total"},
       Cols{{BoqRole::Description, 0}, {BoqRole::Ref, 1}, {BoqRole::Remarks, 2}, {BoqRole::Amount, 3}}},
  };
  for (const Case& c : cases) {
    auto header = find_boq_header_row(text_rows({c.row}));
    ASSERT_EQ(header.has_value(), c.cols.has_value()) << c.row[0];
    if (!header) continue;
    EXPECT_EQ(header->row, 0u);
    for (size_t r = 0; r < kBoqRoleCount; ++r) {
      auto role = static_cast<BoqRole>(r);
      auto it = c.cols->find(role);
      EXPECT_EQ(header->column(role), it == c.cols->end() ? std::nullopt : std::optional<uint32_t>(it->second))
          << c.row[0] << " role " << r;
    }
  }
}

TEST(FindBoqHeaderRow, SearchesTheFirstFortyRowsOfTheRectangle) {
  std::vector<std::vector<std::string>> rows(41, std::vector<std::string>{"note"});
  rows[40] = {"Item", "Description", "Unit"};
  // The rectangle starts at sheet row 100: blank rows above it do not count.
  EXPECT_FALSE(find_boq_header_row(text_rows(rows, 100, 3)));
  rows[39] = rows[40];
  auto header = find_boq_header_row(text_rows(rows, 100, 3));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->row, 39u);
  EXPECT_EQ(header->column(BoqRole::Description), 1u);  // relative to the rectangle
  EXPECT_FALSE(find_boq_header_row(CellRange()));
}

TEST(CellToText, EveryKindOfValue) {
  auto num = [](double d) { return CellValue::of_number(d); };
  CellValue integer;
  integer.kind = CellKind::Int;
  integer.integer = -42;
  CellValue error;
  error.kind = CellKind::Error;
  error.error = CellError::Div0;
  CellValue boolean;
  boolean.kind = CellKind::Bool;
  boolean.boolean = true;
  CellValue iso;
  iso.kind = CellKind::DateTimeIso;
  iso.text = " 2024-01-02T00:00:00 ";
  const std::pair<CellValue, std::string> cases[] = {
      {num(0.1), "0.1"},
      {num(1234.5678912), "1234.567891"},
      {num(1e-7), "0"},
      {num(-0.0), "0"},
      {num(2.50), "2.5"},
      {num(3.0), "3"},
      {num(1.0 / 3), "0.333333"},
      {num(0.0000005), "0"},  // a tie goes to the even digit
      {num(0.0000015), "0.000002"},
      {num(std::numeric_limits<double>::infinity()), "0"},
      {num(std::nan("")), "0"},
      {num(1e30), "0"},
      {integer, "-42"},
      {error, "#Div0"},
      {boolean, "true"},
      {CellValue::of_number(45292, CellKind::DateTime), "45292"},
      {CellValue::of_number(45292.5, CellKind::DateTime), "45292.5"},
      {CellValue::of_number(0.1, CellKind::Duration), "0.1"},
      {iso, " 2024-01-02T00:00:00 "},
      {CellValue::of_text("  spaced\u00a0"), "spaced"},
      {CellValue(), ""},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(cell_to_text(value), text) << text;
}

TEST(CellToText, NumbersReadTheSameAsThroughADecimal) {
  // The text of a number is the decimal of its 15 significant digits rounded
  // to 6 places, whichever way it is computed.
  std::mt19937_64 rng(21);
  std::vector<double> values = {0.1,
                                0.7,
                                1.005,
                                2.675,
                                999999999999999.0,
                                99999999999999.9,
                                123456789.123456,
                                0.000001,
                                0.0000049,
                                -0.000001,
                                1e14 + 0.5,
                                4503599627370497.0,
                                5e-324};
  for (int i = 0; i < 20000; ++i) {
    const int places = static_cast<int>(rng() % 9);
    const double scaled = static_cast<double>(static_cast<int64_t>(rng() % 2000000000000) - 1000000000000);
    values.push_back(scaled / std::pow(10.0, places));
    values.push_back(std::ldexp(static_cast<double>(rng() % (1ull << 53)), static_cast<int>(rng() % 80) - 60));
  }
  for (double v : values) {
    for (double x : {v, -v}) {
      auto d = Decimal::from_double(x);
      const std::string expected = d ? d->round_half_even(6).normalize().without_negative_zero().to_string() : "0";
      ASSERT_EQ(cell_to_text(CellValue::of_number(x)), expected) << std::hexfloat << x;
    }
  }
}

TEST(IsNumberText, FloatingPointSyntaxAfterCommasGo) {
  for (const char* yes : {"1,250.50", "-.5", "5.", "1e3", "NaN", "+inf", "-Infinity", " 12 ", "1E-3", "+0"}) {
    EXPECT_TRUE(is_number_text(yes)) << yes;
  }
  for (const char* no : {"", ".", "1 234", "12%", "0x10", "approx.", "e5", "1e", "--1", ",", "1.2.3", "infinit"}) {
    EXPECT_FALSE(is_number_text(no)) << no;
  }
}

TEST(MergeCellLinkText, TextAndLinkJoinedOnce) {
  struct Case {
    const char *text, *link, *merged;
  };
  for (const Case& c : {Case{"  Spec sheet ", "spec.pdf", "Spec sheet \u2014 spec.pdf"},
                        Case{"see spec.pdf", "spec.pdf", "see spec.pdf"}, Case{"spec.pdf", "spec.pdf", "spec.pdf"},
                        Case{"", "spec.pdf", "spec.pdf"}, Case{" text ", "", "text"}}) {
    EXPECT_EQ(merge_cell_link_text(c.text, c.link), c.merged) << c.text;
  }
}

// ---- whole workbooks ----

struct Writer {
  explicit Writer(const std::filesystem::path& file) : wb(new_workbook(file)) {}
  lxw_worksheet* sheet(const std::string& name) {
    lxw_error e;
    return add_worksheet(wb, name, e);
  }
  XlsxWorkbook wb;
};

void row(lxw_worksheet* ws, uint32_t r, uint16_t c0, const std::vector<std::variant<std::string, double>>& cells) {
  for (size_t i = 0; i < cells.size(); ++i) {
    const uint16_t c = static_cast<uint16_t>(c0 + i);
    if (auto* s = std::get_if<std::string>(&cells[i])) {
      if (!s->empty()) worksheet_write_string(ws, r, c, s->c_str(), nullptr);
    } else {
      worksheet_write_number(ws, r, c, std::get<double>(cells[i]), nullptr);
    }
  }
}

using nlohmann::json;

json preview_json(const std::filesystem::path& file) {
  auto preview = read_boq_workbook(file);
  if (!preview) return preview.error().message;
  return json::parse(write_import_preview_json(*preview));
}

json import_row(const char* bill, const char* ref, const char* description, const char* unit, const char* qty,
                const char* rate, const char* remarks, bool sub_item, bool summary) {
  return {{"billNo", bill}, {"ref", ref},         {"description", description}, {"unit", unit},        {"qty", qty},
          {"rate", rate},   {"remarks", remarks}, {"isSubItem", sub_item},      {"isSummary", summary}};
}

json summary_finding(const char* sheet) {
  return {{"severity", "info"},
          {"area", sheet},
          {"text", "No Qty or Rate column; read as a summary of the bills, not imported."},
          {"fix", "If the sheet holds items, add Qty and Rate columns and import it again."}};
}

TEST(ReadBoqWorkbook, BillsRowsAndFindingsOfASmallWorkbook) {
  ScratchDir dir;
  const auto file = dir / "boq.xlsx";
  {
    Writer w(file);
    lxw_worksheet* ws = w.sheet("Bill 2 - Earthworks");
    worksheet_write_string(ws, 0, 0, "Project X - bill of quantities", nullptr);
    // Header in the sheet's row 5, starting in column B.
    row(ws, 4, 1, {"Item", "Description", "Unit", "Qty.", "Rate", "Amount", "Remarks"});
    row(ws, 5, 1, {"A", "Earthworks"});
    row(ws, 6, 1, {"A.1", "Excavation", "m3", 100.0, 12.5, 1250.0, "See drawing"});
    worksheet_write_url_opt(ws, 6, 7, "D-101.pdf", nullptr, "See drawing", nullptr);
    row(ws, 7, 1, {"A.2", "Backfill", "m3", "approx.", 10.0, 0.0});
    row(ws, 8, 1, {"B", "Concrete", "m3", "1,250.50", 2.0, 2501.0});
    worksheet_write_formula_str(ws, 8, 7, "HYPERLINK(\"spec.pdf\";\"Spec\")", nullptr, "Spec");
    row(ws, 9, 1, {"", "Total carried to summary", "", "", "", 3751.0});
    row(ws, 10, 1, {"", "", "m3", 5.0});
    row(ws, 11, 1, {"TOTAL", "", "", "", "", 99.0});
    row(ws, 12, 1, {"C", "Sub-total check", "item", "", "", 10.0});
    row(ws, 13, 1, {"C.1", "Lump sum", "", "", "", "(1,000)"});
    worksheet_write_formula_str(ws, 13, 7, "HYPERLINK(\"D-102.pdf\")", nullptr, "D-102.pdf");

    ws = w.sheet("Bill 3");
    row(ws, 0, 0, {"Bill No.", "Ref", "Description", "Qty", "Rate"});
    row(ws, 1, 0, {"", "1", "Walls", 2.0, 3.0});
    row(ws, 2, 0, {2.0, "2", "Roof", 1.0, 4.0});

    ws = w.sheet("Notes");
    row(ws, 0, 0, {"Read the preliminaries first."});

    // No amount column: a bill, though it has neither quantities nor rates.
    ws = w.sheet("Bill 4");
    row(ws, 2, 2, {"Item", "Description", "Unit"});

    // Summaries: neither a quantity nor a rate column, bills named by the
    // bill column or else the reference.
    ws = w.sheet("Summary");
    row(ws, 0, 0, {"Bill No.", "Description", "Amount", "% of total"});
    row(ws, 1, 0, {"2", "Earthworks", 3761.0, 0.99});
    row(ws, 2, 0, {3.0, "Walls", "10"});
    row(ws, 3, 0, {"", "VAT 15%", 565.65});
    row(ws, 4, 0, {"", "Total", 4336.65});
    row(ws, 5, 0, {"4", "Roof", "n/a"});
    ws = w.sheet("Grand summary");
    row(ws, 0, 0, {"Item", "Description", "Amount"});
    row(ws, 1, 0, {"TOTAL", "All bills", 4336.65});
    row(ws, 2, 0, {"4", "Roof", 7.0});
    ASSERT_EQ(w.wb.save(), LXW_NO_ERROR);
  }
  const json expected = {
      {"rows",
       {import_row("2", "A", "Earthworks", "", "", "", "", false, true),
        import_row("2", "A.1", "Excavation", "m3", "100", "12.5", "See drawing \u2014 D-101.pdf", true, false),
        import_row("2", "A.2", "Backfill", "m3", "", "10", "", true, false),
        import_row("2", "B", "Concrete", "m3", "1250.50", "2", "Spec \u2014 spec.pdf", false, false),
        import_row("2", "C", "Sub-total check", "item", "", "", "", false, true),
        import_row("2", "C.1", "Lump sum", "", "", "", "D-102.pdf", true, false),
        import_row("3", "1", "Walls", "", "2", "3", "", false, false),
        import_row("2", "2", "Roof", "", "1", "4", "", false, false)}},
      // One bill per sheet, whatever bills its rows name; "Bill 4" has no row.
      {"bills",
       {{{"no", "2"}, {"name", "Bill 2 - Earthworks"}, {"items", 6}, {"computed", "3751.00"}, {"stated", "3761.00"}},
        {{"no", "3"}, {"name", "Bill 3"}, {"items", 2}, {"computed", "10.00"}, {"stated", "0.00"}},
        {{"no", "4"}, {"name", "Bill 4"}, {"items", 0}, {"computed", "0.00"}, {"stated", "0.00"}}}},
      {"findings",
       {{{"severity", "warning"},
         {"area", "Bill 2 - Earthworks row 8"},
         {"text", "Quantity or rate is not a number (\"approx.\", \"10\"); imported as 0."},
         {"fix", "Correct the value in the BOQ after import."}},
        {{"severity", "warning"},
         {"area", "Bill 2 - Earthworks"},
         {"text", "Qty \u00d7 rate gives 3751.00 but the amount column totals 3761.00."},
         {"fix", "Check rounding or lump-sum lines in the source BOQ."}},
        {{"severity", "info"},
         {"area", "Notes"},
         {"text", "No BOQ header row found; sheet skipped."},
         {"fix", "Add a header row with Item / Description / Unit / Qty / Rate."}},
        summary_finding("Summary"),
        summary_finding("Grand summary")}},
      // Each row's place and amount as the sheet prints them, with the
      // finding about row 8 beside it.
      {"rowsRead", json::parse(R"j([{"area":"Bill 2 - Earthworks row 6","amount":"","findings":[]},
        {"area":"Bill 2 - Earthworks row 7","amount":"1250","findings":[]},
        {"area":"Bill 2 - Earthworks row 8","amount":"0","findings":[0]},
        {"area":"Bill 2 - Earthworks row 9","amount":"2501","findings":[]},
        {"area":"Bill 2 - Earthworks row 13","amount":"10","findings":[]},
        {"area":"Bill 2 - Earthworks row 14","amount":"(1,000)","findings":[]},
        {"area":"Bill 3 row 2","amount":"","findings":[]},{"area":"Bill 3 row 3","amount":"","findings":[]}])j")},
  };
  EXPECT_EQ(preview_json(file), expected);
  auto document = read_boq_workbook_document(file);
  ASSERT_TRUE(document) << document.error().message;
  std::string totals;
  for (const StatedBillTotal& t : document->summary) totals += t.no + ":" + t.amount + ";";
  EXPECT_EQ(totals, "2:3761.00;3:10.00;4:7.00;");
}

TEST(ReadBoqWorkbook, BillNumbersFromSheetNames) {
  ScratchDir dir;
  const auto file = dir / "names.xlsx";
  const std::pair<const char*, const char*> names[] = {{"Bill 3", "3"},
                                                       {"Bill3", "3"},
                                                       {"Bill No. 2 - Earthworks", "No."},
                                                       {"Preliminaries", "Preliminaries"},
                                                       {"Bills", "s"},
                                                       {"Bill", "Bill"},
                                                       {"BILL 4", "BILL"},
                                                       {"Bill 1 (cont)", "1"},
                                                       {"BillBill 5", "5"}};
  {
    Writer w(file);
    for (const auto& [name, no] : names) {
      lxw_worksheet* ws = w.sheet(name);
      row(ws, 0, 0, {"Item", "Description", "Unit"});
      row(ws, 1, 0, {"1", "Work", "m"});
    }
    ASSERT_EQ(w.wb.save(), LXW_NO_ERROR);
  }
  auto preview = read_boq_workbook(file);
  ASSERT_TRUE(preview) << preview.error().message;
  ASSERT_EQ(preview->bills.size(), std::size(names));
  for (size_t i = 0; i < std::size(names); ++i) {
    EXPECT_EQ(preview->bills[i].no, names[i].second) << names[i].first;
    EXPECT_EQ(preview->bills[i].name, names[i].first);
    EXPECT_EQ(preview->rows[i].bill_no, names[i].second);
  }
}

// One sheet "BOQ" whose bill column names the bills is one bill; an amount
// column of formulas saved without their results is unknown, not 0.00, and
// its cells are named in the one finding that keeps the preview from being
// saved.
TEST(ReadBoqWorkbook, OneBillPerSheetWhateverBillsItsRowsName) {
  auto text = [](const std::string& ref, const std::string& t) {
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + t + "</t></is></c>";
  };
  auto number = [](const std::string& ref, const std::string& v) {
    return "<c r=\"" + ref + "\"><v>" + v + "</v></c>";
  };
  auto formula = [](const std::string& ref) { return "<c r=\"" + ref + "\"><f>PRODUCT(D1,E1)</f></c>"; };
  const std::string rows =
      "<row r=\"1\">" + text("A1", "Bill") + text("B1", "Item") + text("C1", "Description") + text("D1", "Qty") +
      text("E1", "Rate") + text("F1", "Amount") + "</row>" + "<row r=\"2\">" + number("A2", "1") + text("B2", "1.1") +
      text("C2", "Walls") + number("D2", "2") + number("E2", "3") + formula("F2") + "</row>" + "<row r=\"3\">" +
      text("A3", " 1 ") + text("B3", "1.2") + text("C3", "Doors") + number("D3", "1") + number("E3", "4") +
      formula("F3") + "</row>" + "<row r=\"4\">" + number("A4", "2") + text("B4", "2.1") + text("C4", "Roof") +
      number("D4", "5") + number("E4", "1") + formula("F4") + "</row>" + "<row r=\"5\">" + text("B5", "3.1") +
      text("C5", "Floor") + number("D5", "1") + number("E5", "1") + formula("F5") + "</row>";
  ScratchDir dir;
  const auto file = dir / "one-sheet.xlsx";
  testing::write_zip(file, testing::xlsx_members({{"BOQ", rows}}));
  auto preview = read_boq_workbook(file);
  ASSERT_TRUE(preview) << preview.error().message;
  std::string bills;
  for (const ImportBill& b : preview->bills) {
    bills += b.no + "|" + b.name + "|" + std::to_string(b.items) + "|" + b.computed + "|" + b.stated + ";";
  }
  EXPECT_EQ(bills, "BOQ|BOQ|4|16.00|;");
  std::string unvalued;
  for (const ImportFinding& f : preview->findings) unvalued += f.area + ": " + f.text + ";";
  EXPECT_EQ(unvalued, "BOQ cells F2, F3, F4 and F5: Formulas without stored results, so their values cannot be read.;");
  EXPECT_EQ(unsaveable_preview_refusal(*preview),
            CommandError::invalid("BOQ cells F2, F3, F4 and F5: Formulas without stored results, so their values "
                                  "cannot be read. Open the workbook in a spreadsheet program and save it, so the "
                                  "results are stored."));
  std::string numbers;
  for (const ImportRow& r : preview->rows) numbers += *r.bill_no + ";";
  EXPECT_EQ(numbers, "1;1;2;BOQ;");
  // The sheet's one finding of its unread figures stands beside each row
  // that holds one of them.
  ASSERT_TRUE(preview->rows_read);
  std::string beside;
  for (const ImportRowRead& r : *preview->rows_read) {
    beside += r.area + ":";
    for (int32_t f : r.findings) beside += preview->findings.at(static_cast<size_t>(f)).area + ",";
    beside += ";";
  }
  const std::string cells = "BOQ cells F2, F3, F4 and F5,;";
  EXPECT_EQ(beside, "BOQ row 2:" + cells + "BOQ row 3:" + cells + "BOQ row 4:" + cells + "BOQ row 5:" + cells);
}

// A bill's total that a summary states by a formula saved without its result
// states nothing: it is named among the figures that keep the preview from
// being saved, never read as 0.00; the totals of a summary's total row are
// not read at all.
TEST(ReadBoqWorkbook, ASummaryTotalWithoutItsResultIsNamedNotZero) {
  auto text = [](const std::string& ref, const std::string& t) {
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + t + "</t></is></c>";
  };
  auto unread = [](const std::string& ref) { return "<c r=\"" + ref + "\"><f>PRODUCT(X1:X9)</f></c>"; };
  const std::string bill = "<row r=\"1\">" + text("A1", "Item") + text("B1", "Description") + text("C1", "Qty") +
                           text("D1", "Rate") + "</row><row r=\"2\">" + text("A2", "1") + text("B2", "Walls") +
                           text("C2", "2") + text("D2", "3") + "</row>";
  const std::string summary = "<row r=\"1\">" + text("A1", "Bill No.") + text("B1", "Description") +
                              text("C1", "Amount") + "</row><row r=\"2\">" + text("A2", "1") + text("B2", "Walls") +
                              unread("C2") + "</row><row r=\"3\">" + text("A3", "2") + text("B3", "Roof") +
                              text("C3", "40") + "</row><row r=\"4\">" + text("B4", "Total") + unread("C4") + "</row>";
  ScratchDir dir;
  const auto file = dir / "summary.xlsx";
  testing::write_zip(file, testing::xlsx_members({{"Bill 1", bill}, {"Summary", summary}}));
  auto document = read_boq_workbook_document(file);
  ASSERT_TRUE(document) << document.error().message;
  std::string totals;
  for (const StatedBillTotal& t : document->summary) totals += t.no + ":" + t.amount + ";";
  EXPECT_EQ(totals, "2:40.00;");
  std::vector<std::string> findings;
  for (const ImportFinding& f : document->preview.findings)
    findings.push_back(std::string(f.severity) + " " + f.area + ": " + f.text);
  EXPECT_EQ(findings, (std::vector<std::string>{
                          "warning Summary cell C4: " + std::string(kFormulaWithoutResult),
                          "bad Summary cell C2: Formula without a stored result, so its value cannot be read.",
                          "info Summary: No Qty or Rate column; read as a summary of the bills, not imported."}));
  EXPECT_TRUE(unsaveable_preview_refusal(document->preview));
}

TEST(ReadBoqWorkbook, ReconciliationOnlyBeyondOneUnit) {
  ScratchDir dir;
  const auto file = dir / "totals.xlsx";
  struct Case {
    const char* sheet;
    std::optional<double> amount;  // nothing: no amount column
    bool warned;
  };
  const Case cases[] = {{"Close", 1000.40, false},
                        {"Off", 1001.01, true},
                        {"Exactly one", 1001.0, false},
                        {"Below", 998.5, true},
                        {"No amount", std::nullopt, false}};
  {
    Writer w(file);
    for (const Case& c : cases) {
      lxw_worksheet* ws = w.sheet(c.sheet);
      if (c.amount) {
        row(ws, 0, 0, {"Item", "Description", "Qty", "Rate", "Amount"});
        row(ws, 1, 0, {"1", "Work", 1.0, 1000.0, *c.amount});
      } else {
        row(ws, 0, 0, {"Item", "Description", "Qty", "Rate"});
        row(ws, 1, 0, {"1", "Work", 1.0, 1000.0});
      }
    }
    ASSERT_EQ(w.wb.save(), LXW_NO_ERROR);
  }
  auto preview = read_boq_workbook(file);
  ASSERT_TRUE(preview) << preview.error().message;
  std::set<std::string> warned;
  for (const ImportFinding& f : preview->findings) warned.insert(f.area);
  for (const Case& c : cases) EXPECT_EQ(warned.count(c.sheet) == 1, c.warned) << c.sheet;
  EXPECT_EQ(preview->bills[1].stated, "1001.01");
  EXPECT_EQ(preview->bills[3].stated, "998.50");
}

TEST(ReadBoqWorkbook, TheTwoFailures) {
  ScratchDir dir;
  const auto no_header = dir / "noheader.xlsx";
  {
    Writer w(no_header);
    row(w.sheet("A"), 0, 0, {"Just", "text"});
    lxw_worksheet* ws = w.sheet("B");
    row(ws, 0, 0, {"Item", "Description", "Unit"});  // a header with nothing under it
    ASSERT_EQ(w.wb.save(), LXW_NO_ERROR);
  }
  const std::string no_rows =
      "No BOQ rows were found. The workbook needs a header row with at least Description and two of Item, "
      "Unit, Qty, Rate, Amount.";
  EXPECT_EQ(preview_json(no_header), no_rows);
  testing::write_bytes(dir / "boq.XLSX", "not a workbook");
  EXPECT_EQ(preview_json(dir / "boq.XLSX"), "Cannot read the workbook: Cannot detect file format");
  testing::write_bytes(dir / "broken.xlsx", "not a zip archive");
  auto broken = preview_boq_workbook(dir / "broken.xlsx");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().kind, ErrorKind::Invalid);
  EXPECT_EQ(broken.error().message.rfind("Cannot read the workbook: Xlsx error: ", 0), 0u);
  testing::write_bytes(dir / "boq.xlsb", "not a workbook");
  auto xlsb = preview_boq_workbook(dir / "boq.xlsb");
  ASSERT_FALSE(xlsb);
  EXPECT_EQ(xlsb.error().message.rfind("Cannot read the workbook: Xlsb error: ", 0), 0u);
}

TEST(ReadBoqWorkbook, ACellLinkWinsOverAHyperlinkFormula) {
  ScratchDir dir;
  const auto file = dir / "both.xlsx";
  const std::string rel_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  testing::write_zip(
      file,
      testing::xlsx_members({{"Bill 7",
                              "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Ref</t></is></c><c r=\"B1\" "
                              "t=\"inlineStr\"><is><t>Description</t></is></c>"
                              "<c r=\"C1\" t=\"inlineStr\"><is><t>Links</t></is></c></row>"
                              "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>1</t></is></c><c r=\"B2\" "
                              "t=\"inlineStr\"><is><t>Doors</t></is></c>"
                              "<c r=\"C2\" t=\"str\"><f>HYPERLINK(\"formula.pdf\",\"F\")</f><v>F</v></c></row>",
                              "<hyperlinks><hyperlink ref=\"C2\" r:id=\"rId1\"/></hyperlinks>",
                              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                              "<Relationship Id=\"rId1\" Type=\"" +
                                  rel_ns +
                                  "/hyperlink\" Target=\"cell.pdf\" TargetMode=\"External\"/>"
                                  "</Relationships>"}}));
  auto preview = read_boq_workbook(file);
  ASSERT_TRUE(preview) << preview.error().message;
  ASSERT_EQ(preview->rows.size(), 1u);
  EXPECT_EQ(preview->rows[0].remarks, "F \u2014 cell.pdf");
}

TEST(ReadBoqWorkbook, OpenDocumentAndLegacyWorkbooks) {
  ScratchDir dir;
  const auto ods = dir / "boq.ods";
  testing::write_zip(
      ods, testing::ods_members(
               "<table:table table:name=\"Bill 5\"><table:table-row>"
               "<table:table-cell office:value-type=\"string\"><text:p>Item</text:p></table:table-cell>"
               "<table:table-cell office:value-type=\"string\"><text:p>Description</text:p></table:table-cell>"
               "<table:table-cell office:value-type=\"string\"><text:p>Qty</text:p></table:table-cell>"
               "<table:table-cell office:value-type=\"string\"><text:p>Remarks</text:p></table:table-cell>"
               "</table:table-row><table:table-row>"
               "<table:table-cell office:value-type=\"string\"><text:p>5.1</text:p></table:table-cell>"
               "<table:table-cell office:value-type=\"string\"><text:p>Tiles</text:p></table:table-cell>"
               "<table:table-cell office:value-type=\"float\" office:value=\"2.25\"/>"
               "<table:table-cell table:formula=\"of:=HYPERLINK(&quot;D-101.pdf&quot;;&quot;Drawing&quot;)\" "
               "office:value-type=\"string\" office:string-value=\"Drawing\"/>"
               "</table:table-row></table:table>"));
  auto from_ods = read_boq_workbook(ods);
  ASSERT_TRUE(from_ods) << from_ods.error().message;
  ASSERT_EQ(from_ods->rows.size(), 1u);
  EXPECT_EQ(from_ods->rows[0].bill_no, "5");
  EXPECT_EQ(from_ods->rows[0].qty, "2.25");
  EXPECT_EQ(from_ods->rows[0].remarks, "Drawing \u2014 D-101.pdf");

  const auto xls = dir / "boq.xls";
  testing::write_xls(xls, "Bill 6",
                     {{0, 0, std::string("Item")},
                      {0, 1, std::string("Description")},
                      {0, 2, std::string("Rate")},
                      {1, 0, std::string("6.1")},
                      {1, 1, std::string("Paint")},
                      {1, 2, 7.5}});
  auto from_xls = read_boq_workbook(xls);
  ASSERT_TRUE(from_xls) << from_xls.error().message;
  ASSERT_EQ(from_xls->rows.size(), 1u);
  EXPECT_EQ(from_xls->rows[0].bill_no, "6");
  EXPECT_EQ(from_xls->rows[0].rate, "7.5");
}

// A bill saved as .xls whose quantities and amounts are partly formulas:
// their stored results are its values, so it previews as its .xlsx copy does
// and the stated total agrees with the computed one.
TEST(ReadBoqWorkbook, LegacyWorkbookWithFormulaQuantitiesAndAmounts) {
  const std::string dir = std::string(CORVANE_FIXTURES) + "/workbooks/formulas/";
  auto xls = read_boq_workbook(dir + "boq-formulas.xls");
  ASSERT_TRUE(xls) << xls.error().message;
  ASSERT_EQ(xls->rows.size(), 3u);
  EXPECT_EQ(xls->rows[1].qty, "40");
  ASSERT_EQ(xls->bills.size(), 1u);
  EXPECT_EQ(xls->bills[0].computed, "25750.00");
  EXPECT_EQ(xls->bills[0].stated, "25750.00");
  auto xlsx = read_boq_workbook(dir + "boq-formulas.xlsx");
  ASSERT_TRUE(xlsx) << xlsx.error().message;
  EXPECT_EQ(write_import_preview_json(*xls), write_import_preview_json(*xlsx));
}

// The whole answer for hand-written workbooks that hold every kind of cell
// the reader meets and cell links in every form, so that a change in how the
// sheet, its links or the row texts are read shows up as a changed answer.
TEST(ReadBoqWorkbook, TheAnswerForOddCellsAndLinks) {
  const std::string rel_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  const std::string link_rels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"" +
      rel_ns + "/hyperlink\" Target=\"https://example.com/d?a=1&amp;b=2\" TargetMode=\"External\"/>" +
      "<Relationship Id=\"rId2\" Type=\"" + rel_ns + "/hyperlink\" Target=\"D-200.pdf\" TargetMode=\"External\"/>" +
      "</Relationships>";
  const std::string shared =
      "<si><t>Item</t></si><si><r><t>Descr</t></r><r><rPr><b/></rPr><t>iption</t></r></si>"
      "<si><t xml:space=\"preserve\">  Excavation &amp; disposal  </t><rPh sb=\"0\" eb=\"1\"><t>x</t></rPh></si>"
      "<si><t>1,200.5</t></si><si><t>Line_x000A_break</t></si>";
  const std::string styles = "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>";
  const std::string odd_rows =
      // Header: shared, rich shared and inline strings.
      "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\" t=\"s\"><v>1</v></c>"
      "<c r=\"C2\" t=\"inlineStr\"><is><t>Unit</t></is></c><c r=\"D2\" t=\"inlineStr\"><is><t>Qty</t></is></c>"
      "<c r=\"E2\" t=\"inlineStr\"><is><t>Rate</t></is></c><c r=\"F2\" t=\"inlineStr\"><is><t>Amount</t></is></c>"
      "<c r=\"G2\" t=\"inlineStr\"><is><t>Remarks</t></is></c></row>"
      // Padded texts, an entity, numbers, a cell link by relationship.
      "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> A.1 </t></is></c>"
      "<c r=\"B3\" t=\"s\"><v>2</v></c><c r=\"C3\" t=\"str\"><v>m3</v></c><c r=\"D3\"><v>10</v></c>"
      "<c r=\"E3\"><v>2.5</v></c><c r=\"F3\"><v>25</v></c>"
      "<c r=\"G3\" t=\"inlineStr\"><is><t>See</t></is></c></row>"
      // An empty cell, a text number with commas, an error, a link on an absent cell.
      "<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><t>A.2</t></is></c>"
      "<c r=\"B4\" t=\"inlineStr\"><is><r><t>Rock </t></r><r><t>breaking</t></r></is></c><c r=\"D4\"/>"
      "<c r=\"E4\" t=\"s\"><v>3</v></c><c r=\"F4\" t=\"e\"><v>#N/A</v></c></row>"
      // Cells without references, a Boolean quantity and a date-styled rate.
      "<row r=\"5\"><c t=\"inlineStr\"><is><t>A.3</t></is></c><c t=\"s\"><v>4</v></c><c/>"
      "<c t=\"b\"><v>1</v></c><c s=\"1\"><v>45292</v></c><c><v>-0.125</v></c>"
      "<c t=\"inlineStr\"><is><t>D-200.pdf</t></is></c></row>"
      // A description merged over the unit, which it hides, a HYPERLINK
      // formula and a cell link on a range.
      "<row r=\"6\"><c r=\"A6\"><v>4</v></c><c r=\"B6\" t=\"inlineStr\"><is><t>Merged</t></is></c>"
      "<c r=\"C6\" t=\"inlineStr\"><is><t>nr</t></is></c><c r=\"D6\"><v>1E-3</v></c><c r=\"E6\"><v>1234567.891</v></c>"
      "<c r=\"G6\" t=\"str\"><f>HYPERLINK(\"spec.pdf\",\"Spec\")</f><v>Spec</v></c></row>"
      "<row r=\"7\"><c r=\"B7\" t=\"inlineStr\"><is><t>  </t></is></c></row>"
      "<row r=\"9\"><c r=\"A9\" t=\"inlineStr\"><is><t>Total</t></is></c><c r=\"F9\"><v>1000</v></c></row>"
      "<row r=\"10\"><c r=\"A10\" t=\"inlineStr\"><is><t>B</t></is></c>"
      "<c r=\"B10\" t=\"inlineStr\"><is><t>Tab\there</t></is></c>"
      "<c r=\"G10\" t=\"inlineStr\"><is><t>x</t></is></c></row>";
  const std::string odd_after =
      "<mergeCells count=\"1\"><mergeCell ref=\"B6:C6\"/></mergeCells>"
      "<hyperlinks><hyperlink ref=\"G3\" r:id=\"rId1\"/><hyperlink ref=\"G4\" location=\"Notes!A1\"/>"
      "<hyperlink ref=\"G5\" r:id=\"rId2\"/><hyperlink ref=\"G6:G10\" r:id=\"rIdMissing\" location=\"'Bill 2'!B2\"/>"
      "<hyperlink ref=\"B3\" location=\"not the remarks\"/></hyperlinks>";
  // A sheet whose links name a relationships part that is not there.
  const std::string second_rows =
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Description</t></is></c>"
      "<c r=\"B1\" t=\"inlineStr\"><is><t>Qty</t></is></c><c r=\"C1\" t=\"inlineStr\"><is><t>Links</t></is></c></row>"
      "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>Doors</t></is></c><c r=\"B2\"><v>3</v></c></row>";
  const std::string second_after =
      "<hyperlinks><hyperlink ref=\"C2\" r:id=\"rId9\"/><hyperlink ref=\"$C$3\" location=\"x\"/></hyperlinks>";

  struct Case {
    const char* what;
    testing::Members members;
    std::string answer;
  };
  const Case cases[] = {
      {"odd cells and links",
       testing::xlsx_members({{"Bill 1", odd_rows, odd_after, link_rels}, {"Bill 2", second_rows, second_after}},
                             shared, styles),
       R"({"rows":[)"
       R"({"billNo":"1","ref":"A.1","description":"Excavation & disposal","unit":"m3","qty":"10","rate":"2.5",)"
       R"("remarks":"See — https://example.com/d?a=1&b=2","isSubItem":false,"isSummary":false},)"
       R"({"billNo":"1","ref":"A.2","description":"Rock breaking","unit":"","qty":"","rate":"1200.5",)"
       R"("remarks":"Notes!A1","isSubItem":false,"isSummary":false},)"
       R"({"billNo":"1","ref":"A.3","description":"Line\nbreak","unit":"","qty":"","rate":"45292",)"
       R"("remarks":"D-200.pdf","isSubItem":false,"isSummary":false},)"
       R"({"billNo":"1","ref":"4","description":"Merged","unit":"","qty":"0.001","rate":"1234567.891",)"
       R"("remarks":"Spec — 'Bill 2'!B2","isSubItem":false,"isSummary":false},)"
       R"({"billNo":"1","ref":"B","description":"Tab\there","unit":"","qty":"","rate":"",)"
       R"("remarks":"x","isSubItem":false,"isSummary":false},)"
       R"({"billNo":"2","ref":"","description":"Doors","unit":"","qty":"3","rate":"",)"
       R"("remarks":"","isSubItem":false,"isSummary":false}],)"
       R"("bills":[{"no":"1","name":"Bill 1","items":5,"computed":"1259.57","stated":"24.88"},)"
       R"({"no":"2","name":"Bill 2","items":1,"computed":"0.00","stated":"0.00"}],)"
       R"("findings":[{"severity":"warning","area":"Bill 1 row 5",)"
       R"("text":"Quantity or rate is not a number (\"true\", \"45292\"); imported as 0.",)"
       R"("fix":"Correct the value in the BOQ after import."},)"
       R"({"severity":"warning","area":"Bill 1","text":"Qty × rate gives 1259.57 but the amount column totals 24.88.",)"
       R"("fix":"Check rounding or lump-sum lines in the source BOQ."}],)"
       R"("rowsRead":[{"area":"Bill 1 row 3","amount":"25","findings":[]},)"
       R"({"area":"Bill 1 row 4","amount":"#NA","findings":[]},{"area":"Bill 1 row 5","amount":"-0.125","findings":[0]},)"
       R"({"area":"Bill 1 row 6","amount":"","findings":[]},{"area":"Bill 1 row 10","amount":"","findings":[]},)"
       R"({"area":"Bill 2 row 2","amount":"","findings":[]}]})"},
      {"a broken part after the cells, and relationship targets with unknown entities",
       testing::xlsx_members({{"Bill 3", second_rows, "<hyperlinks><hyperlink ref=\"C2\" r:id=\"rId1\"/>"},
                              {"Bill 4", second_rows, "<hyperlinks><hyperlink ref=\"C2\" r:id=\"rId1\"/></hyperlinks>",
                               "<Relationships><Relationship Id=\"rId1\" Target=\"a&bogus;b\"/></Relationships>"}}),
       R"({"rows":[{"billNo":"4","ref":"","description":"Doors","unit":"","qty":"3","rate":"",)"
       R"("remarks":"","isSubItem":false,"isSummary":false}],)"
       R"("bills":[{"no":"4","name":"Bill 4","items":1,"computed":"0.00","stated":"0.00"}],)"
       R"("findings":[{"severity":"warning","area":"Bill 3","text":"The sheet cannot be read (Xlsx error: )"
       R"(xl/worksheets/sheet1.xml: malformed XML (a mismatched end tag at offset 500)); sheet skipped.",)"
       R"("fix":"Open the workbook in a spreadsheet program, save it again and import it again."}],)"
       R"("rowsRead":[{"area":"Bill 4 row 2","amount":"","findings":[]}]})"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    const auto file = dir / "odd.xlsx";
    testing::write_zip(file, c.members);
    auto preview = read_boq_workbook(file);
    ASSERT_TRUE(preview) << c.what << ": " << preview.error().message;
    EXPECT_EQ(write_import_preview_json(*preview), c.answer) << c.what;
  }
}

// What a text takes in the answer, quotes included: an escaped byte is met
// wherever it stands among the eight the count looks at together.
TEST(ImportPreviewJson, TextBytesAsTheAnswerWritesThem) {
  struct Case {
    std::string text;
    uint64_t bytes;
  };
  const Case cases[] = {
      {"", 2},
      {"abc", 5},
      {"a\"b", 6},
      {"\\", 4},
      {"1234567\n", 11},
      {"12345678\\", 12},
      {"aaaaaaaaaaaaaaa\x1f", 23},
      {"aaaaaaaa\taaaaaaa", 19},
      {std::string("ab\0c", 4), 11},
      {"\x7f~ !#[]", 9},
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xe2\x80\xa8", 13},
      {"\"\"\"\"\"\"\"\"", 18},
  };
  for (const Case& c : cases) EXPECT_EQ(json_text_bytes(c.text), c.bytes) << c.text;
}

TEST(ImportPreviewJson, EmptyListsAndNullBillNumbers) {
  ImportPreview empty;
  EXPECT_EQ(write_import_preview_json(empty), R"({"rows":[],"bills":[],"findings":[],"rowsRead":null})");
  ImportPreview p;
  p.rows.push_back({});
  p.rows[0].reference = "1";
  p.findings.push_back({"warn", "A", "t", "f"});
  EXPECT_EQ(
      write_import_preview_json(p),
      R"({"rows":[{"billNo":null,"ref":"1","description":"","unit":"","qty":"","rate":"","remarks":"",)"
      R"("isSubItem":false,"isSummary":false}],"bills":[],"findings":[{"severity":"warn","area":"A","text":"t","fix":"f"}],)"
      R"("rowsRead":null})");
  Json takeover = {{"certificates", 1}};
  write_findings_json(takeover, p.findings);
  EXPECT_EQ(takeover.dump(), R"({"certificates":1,"findings":[{"severity":"warn","area":"A","text":"t","fix":"f"}]})");
  JsonIn report = {{"zeta", 1}};
  serialize_findings_field(report, p.findings);
  EXPECT_EQ(report.dump(), R"({"findings":[{"area":"A","fix":"f","severity":"warn","text":"t"}],"zeta":1})");

  ImportPreview back;
  ASSERT_FALSE(read_json_value(JsonIn::parse(write_import_preview_json(p)), back));
  EXPECT_EQ(write_import_preview_json(back), write_import_preview_json(p));
  ImportBill bill;
  EXPECT_TRUE(read_json_value(JsonIn::parse(R"({"no":"1","name":"n","items":3.0,"computed":"","stated":""})"), bill));
  EXPECT_TRUE(
      read_json_value(JsonIn::parse(R"({"no":"1","name":"n","items":2147483648,"computed":"","stated":""})"), bill));
  EXPECT_FALSE(
      read_json_value(JsonIn::parse(R"({"no":"1","name":"n","items":-1,"computed":"","stated":"","x":0})"), bill));
  ImportFinding finding;
  EXPECT_EQ(read_json_value(JsonIn::parse(R"({"severity":"warning","area":"","text":""})"), finding),
            "missing field `fix`");
}

}  // namespace
}  // namespace corvane
