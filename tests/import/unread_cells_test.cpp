// Every import through the dispatcher, each given its own small sheet whose
// one figure is a formula worth 10, written in every form a file may hold
// it: with its author's result stored, or a formula the reader computes
// again (2*5), the figure is the author's 10; a formula it does not compute
// (PRODUCT(2,5)) saved without a result (no value, an empty value, a text
// that never follows) or with a stand-in (a workbook whose program asks for
// every formula to be calculated on opening, in each of the four formats)
// refuses the import in words naming the sheet and the cell, and what the
// import stores is as it was before. Never a figure of 0.
#include <gtest/gtest.h>

#include <functional>

#include "import/workbook_reader.h"
#include "support/spreadsheet_fixtures.h"
#include "support/subcontract_fixture.h"
#include "support/xlsb_writer.h"

namespace corvane::testing {
namespace {

// Marks the one formula cell of every sheet below; each form writes it its way.
constexpr const char* kFigure = "=10";

enum class Format { Xlsx, Ods, Xls, Xlsb };
// What the file holds where the formula's result belongs.
enum class Held { Result, NoValue, EmptyValue, StandIn, TextThatNeverFollows };

struct FileForm {
  const char* name;
  Format format;
  Held held;
  bool calculating;  // saved as a calculating program saves: no ask to calculate on opening
  bool computable;   // 2*5, which the reader computes again; else PRODUCT(2,5)
  bool author;       // the import takes 10; else it is refused naming the cell
};

const FileForm kForms[] = {
    {".xlsx, result stored", Format::Xlsx, Held::Result, true, false, true},
    {".xlsx, no value", Format::Xlsx, Held::NoValue, true, false, false},
    {".xlsx, an empty value", Format::Xlsx, Held::EmptyValue, true, false, false},
    {".xlsx, no value, computed again", Format::Xlsx, Held::NoValue, true, true, true},
    {".xlsx, fullCalcOnLoad and a stand-in 0", Format::Xlsx, Held::StandIn, false, false, false},
    {".xlsx, fullCalcOnLoad and a stand-in 0, computed again", Format::Xlsx, Held::StandIn, false, true, true},
    {".ods, result stored", Format::Ods, Held::Result, true, false, true},
    {".ods, no value", Format::Ods, Held::NoValue, true, false, false},
    {".ods, no calculating program and a stand-in 0", Format::Ods, Held::StandIn, false, false, false},
    {".ods, no calculating program and a stand-in 0, computed again", Format::Ods, Held::StandIn, false, true, true},
    {".xls, result stored", Format::Xls, Held::Result, true, false, true},
    {".xls, a text result that never follows", Format::Xls, Held::TextThatNeverFollows, true, false, false},
    {".xls, calculate on open, no RECALCID and a stand-in 0", Format::Xls, Held::StandIn, false, false, false},
    {".xls, calculate on open, no RECALCID and a stand-in 0, computed again", Format::Xls, Held::StandIn, false, true,
     true},
    {".xlsb, result stored", Format::Xlsb, Held::Result, true, false, true},
    {".xlsb, calculate on open and a stand-in 0", Format::Xlsb, Held::StandIn, false, false, false},
    {".xlsb, calculate on open and a stand-in 0, computed again", Format::Xlsb, Held::StandIn, false, true, true},
};

using Rows = std::vector<std::vector<std::string>>;

std::string xlsx_cell(const std::string& ref, const std::string& text, const FileForm& f) {
  if (text != kFigure) return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
  const char* value = f.held == Held::Result       ? "<v>10</v>"
                      : f.held == Held::StandIn    ? "<v>0</v>"
                      : f.held == Held::EmptyValue ? "<v></v>"
                                                   : "";
  return "<c r=\"" + ref + "\"><f>" + (f.computable ? "2*5" : "PRODUCT(2,5)") + "</f>" + value + "</c>";
}

std::string ods_cell(const std::string& text, const FileForm& f) {
  if (text.empty()) return "<table:table-cell/>";
  if (text != kFigure) {
    return "<table:table-cell office:value-type=\"string\"><text:p>" + text + "</text:p></table:table-cell>";
  }
  const std::string formula =
      std::string("<table:table-cell table:formula=\"of:=") + (f.computable ? "2*5" : "PRODUCT(2;5)") + "\"";
  if (f.held == Held::NoValue) return formula + "/>";
  const char* v = f.held == Held::Result ? "10" : "0";
  return formula + " office:value-type=\"float\" office:value=\"" + v + "\"><text:p>" + v +
         "</text:p></table:table-cell>";
}

// Parsed tokens of 2*5 and of PRODUCT(2,5), alike in .xls and .xlsb.
std::string figure_tokens(const FileForm& f) {
  return xls_ptg_int(2) + xls_ptg_int(5) + (f.computable ? std::string("\x05") : xls_ptg_call(183, 2));
}

// The sheet alone in a workbook of the form; texts as texts.
void write_sheet(const std::filesystem::path& file, const FileForm& f, const std::string& sheet, const Rows& rows) {
  switch (f.format) {
    case Format::Xlsx: {
      std::string data;
      for (uint32_t r = 0; r < rows.size(); ++r) {
        data += "<row r=\"" + std::to_string(r + 1) + "\">";
        for (uint32_t c = 0; c < rows[r].size(); ++c) {
          if (!rows[r][c].empty()) data += xlsx_cell(cell_reference({r, c}), rows[r][c], f);
        }
        data += "</row>";
      }
      Members members = xlsx_members({{sheet, data}});
      for (auto& [name, part] : members) {
        if (name == "xl/workbook.xml" && !f.calculating)
          part.insert(part.rfind("</workbook>"), "<calcPr calcId=\"124519\" fullCalcOnLoad=\"1\"/>");
      }
      write_zip(file, members);
      return;
    }
    case Format::Ods: {
      std::string table = "<table:table table:name=\"" + sheet + "\">";
      for (const auto& row : rows) {
        table += "<table:table-row>";
        for (const std::string& text : row) table += ods_cell(text, f);
        table += "</table:table-row>";
      }
      write_zip(file, ods_members(table + "</table:table>", f.calculating ? "LibreOffice/7.4.7.2$Linux_X86_64" : ""));
      return;
    }
    case Format::Xls: {
      std::vector<XlsCell> cells;
      for (uint16_t r = 0; r < rows.size(); ++r) {
        for (uint16_t c = 0; c < rows[r].size(); ++c) {
          const std::string& text = rows[r][c];
          if (text.empty()) continue;
          if (text != kFigure) {
            cells.push_back({r, c, text});
            continue;
          }
          Biff value;
          value.f64(f.held == Held::Result ? 10 : 0);
          const std::string result = f.held == Held::TextThatNeverFollows ? xls_flagged_result(0) : value.bytes();
          cells.push_back(xls_formula(r, c, result, figure_tokens(f), f.calculating ? 0 : 0x0002));
        }
      }
      write_xls(file, sheet, cells);
      return;
    }
    case Format::Xlsb: {
      std::vector<std::vector<XlsbValue>> cells;
      for (const auto& row : rows) {
        auto& out = cells.emplace_back();
        for (const std::string& text : row) {
          if (text.empty())
            out.emplace_back();
          else if (text != kFigure)
            out.emplace_back(text);
          else
            out.emplace_back(XlsbFormula{f.held == Held::Result ? 10.0 : 0.0, figure_tokens(f)});
        }
      }
      write_xlsb(file, {{sheet, cells}}, {.calc_flags = static_cast<uint16_t>(f.calculating ? 0 : 1)});
      return;
    }
  }
}

class UnreadCellsTest : public SubcontractFixture {};

TEST_F(UnreadCellsTest, EveryImportTakesTheAuthorsFigureOrRefusesTheCell) {
  const int32_t item = add_item({.bill = bill, .ref = "1.1", .qty = "1", .description = std::string("Walls")});
  const std::string key = scalar("SELECT uuid FROM boq_items WHERE id = ?1", item);
  const int32_t sc = add_subcontract({});
  struct Import {
    const char* command;
    std::string sheet;
    Rows rows;  // the figure in the cell named by `cell`
    std::string cell;
    std::function<Envelope(const std::string& path)> run;
    std::string state;  // what the import stores, as one text
    std::function<std::string(const Envelope&)> figure;
    std::string author;  // the figure as stored from a file holding the result
  };
  auto last = [&](const std::string& sql) { return [this, sql](const Envelope&) { return scalar(sql); }; };
  const std::vector<Import> imports = {
      {"import_boq_preview",
       "Bill 1",
       {{"Item", "Description", "Unit", "Qty", "Rate"}, {"9.1", "Doors", "nr", kFigure, "3"}},
       "D2",
       [&](const std::string& path) {
         const Envelope preview = call("preview_boq_import", {{"path", path}});
         if (!is_ok(preview)) return preview;
         return call("import_boq_preview",
                     {{"projectId", project}, {"version", version()}, {"preview", preview.value}});
       },
       "SELECT COUNT(*) || '|' || IFNULL(group_concat(qty_s), '') FROM boq_items",
       last("SELECT qty_s FROM boq_items WHERE ref = '9.1' ORDER BY id DESC LIMIT 1"),
       "100000"},
      {"import_boq_updates",
       "Bill 1",
       {{"Corvane item key", "Item", "Description", "Qty"}, {key, "1.1", "Walls", kFigure}},
       "D2",
       [&](const std::string& path) {
         return call("import_boq_updates", {{"projectId", project}, {"version", version()}, {"path", path}});
       },
       "SELECT IFNULL(group_concat(qty_s), '') FROM boq_items WHERE ref = '1.1'",
       last("SELECT qty_s FROM boq_items WHERE ref = '1.1'"),
       "100000"},
      {"import_takeover",
       "Cost report",
       {{"Date", "Description", "Amount"}, {"2026-01-15", "Site labour", kFigure}},
       "C2",
       [&](const std::string& path) {
         return call("import_takeover", {{"projectId", project}, {"path", path}});
       },
       "SELECT COUNT(*) || '|' || IFNULL(group_concat(actual_c), '') FROM expenses",
       last("SELECT actual_c FROM expenses ORDER BY id DESC LIMIT 1"),
       "1000"},
      {"import_rate_library",
       "Prices",
       {{"Description", "Rate"}, {"Wall", kFigure}},
       "B2",
       [&](const std::string& path) {
         return call("import_rate_library", {{"path", path}});
       },
       "SELECT COUNT(*) || '|' || IFNULL(group_concat(rate_s), '') FROM rate_library",
       last("SELECT rate_s FROM rate_library ORDER BY id DESC LIMIT 1"),
       "100000"},
      {"verify_sc_application",
       "Application",
       {{"Ref", "Qty"}, {"L1", kFigure}},
       "B2",
       [&](const std::string& path) {
         return call("verify_sc_application", {{"subcontractId", sc}, {"path", path}});
       },
       "SELECT COUNT(*) FROM subcontract_lines",
       [](const Envelope& e) { return e.value["lines"][0]["claimedQty"].get<std::string>(); },
       "10"},
      {"import_fee_schedule",
       "Fees",
       {{"Stage", "Share"}, {"Design", kFigure}},
       "B2",
       [&](const std::string& path) {
         return call("import_fee_schedule", {{"projectId", project}, {"version", version()}, {"path", path}});
       },
       "SELECT IFNULL(group_concat(name || '=' || share_pct_s), '') FROM eng_stages WHERE deleted_at IS NULL",
       last("SELECT share_pct_s FROM eng_stages WHERE deleted_at IS NULL ORDER BY id DESC LIMIT 1"),
       "100000"},
      {"import_irs",
       "Register",
       {{"IR no", "Qty", "Status"}, {"IR-1", kFigure, "approved"}},
       "B2",
       [&](const std::string& path) {
         return call("import_irs", {{"projectId", project}, {"version", version()}, {"path", path}});
       },
       "SELECT COUNT(*) || '|' || IFNULL(group_concat(qty_s), '') FROM inspection_requests",
       last("SELECT qty_s FROM inspection_requests WHERE no = 'IR-1'"),
       "100000"},
      {"upload_dashboard_inputs",
       "Early warnings",
       {{"Title", "Potential cost"}, {"Late design", kFigure}},
       "B2",
       [&](const std::string& path) {
         return call("upload_dashboard_inputs",
                     {{"projectId", project}, {"version", version()}, {"path", path}, {"apply", true}});
       },
       "SELECT COUNT(*) || '|' || IFNULL(group_concat(potential_cost_c), '') FROM dash_early_warnings",
       last("SELECT potential_cost_c FROM dash_early_warnings ORDER BY id DESC LIMIT 1"),
       "1000"},
  };
  ScratchDir dir;
  int n = 0;
  for (const Import& i : imports) {
    for (const FileForm& f : kForms) {
      SCOPED_TRACE(std::string(i.command) + ", " + f.name);
      const char* extension = f.format == Format::Xlsx  ? ".xlsx"
                              : f.format == Format::Ods ? ".ods"
                              : f.format == Format::Xls ? ".xls"
                                                        : ".xlsb";
      const auto file = dir / ("book" + std::to_string(++n) + extension);
      write_sheet(file, f, i.sheet, i.rows);
      const std::string before = scalar(i.state);
      const Envelope e = i.run(file.string());
      if (f.author) {
        ASSERT_TRUE(is_ok(e)) << message_of(e);
        EXPECT_EQ(i.figure(e), i.author);
        continue;
      }
      EXPECT_EQ(kind_of(e), "invalid");
      EXPECT_EQ(message_of(e), i.sheet + " cell " + i.cell +
                                   ": Formula without a stored result, so its value cannot be read. Open the workbook "
                                   "in a spreadsheet program and save it, so the results are stored.");
      EXPECT_EQ(scalar(i.state), before);
    }
  }
}

}  // namespace
}  // namespace corvane::testing
