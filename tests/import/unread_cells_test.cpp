// Every import through the dispatcher, each given its own small sheet whose
// one figure is the formula 2*5, written in every form a file may hold it:
// with its result stored, the figure is the author's 10; without one (no
// value, an empty value, in .xlsx, .ods and .xls), the import is refused in
// words naming the sheet and the cell, and what the import stores is as it
// was before. Never a figure of 0.
#include <gtest/gtest.h>

#include <functional>

#include "import/workbook_reader.h"
#include "support/spreadsheet_fixtures.h"
#include "support/subcontract_fixture.h"

namespace corvane::testing {
namespace {

// The one formula cell of every sheet below.
constexpr const char* kFigure = "=2*5";

enum class Form { XlsxStored, XlsxNoValue, XlsxEmptyValue, OdsStored, OdsNoValue, XlsStored, XlsNoResult };

struct FileForm {
  const char* name;
  Form form;
  const char* extension;
  bool stored;  // the file holds the formula's result
};

const FileForm kForms[] = {
    {".xlsx, result stored", Form::XlsxStored, ".xlsx", true},
    {".xlsx, no value", Form::XlsxNoValue, ".xlsx", false},
    {".xlsx, an empty value", Form::XlsxEmptyValue, ".xlsx", false},
    {".ods, result stored", Form::OdsStored, ".ods", true},
    {".ods, no value", Form::OdsNoValue, ".ods", false},
    {".xls, result stored", Form::XlsStored, ".xls", true},
    {".xls, a text result that never follows", Form::XlsNoResult, ".xls", false},
};

using Rows = std::vector<std::vector<std::string>>;

std::string xlsx_cell(const std::string& ref, const std::string& text, Form form) {
  if (text != kFigure) return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
  const char* value = form == Form::XlsxStored ? "<v>10</v>" : form == Form::XlsxEmptyValue ? "<v></v>" : "";
  return "<c r=\"" + ref + "\"><f>2*5</f>" + value + "</c>";
}

std::string ods_cell(const std::string& text, Form form) {
  if (text.empty()) return "<table:table-cell/>";
  if (text != kFigure) {
    return "<table:table-cell office:value-type=\"string\"><text:p>" + text + "</text:p></table:table-cell>";
  }
  if (form == Form::OdsStored) {
    return "<table:table-cell table:formula=\"of:=2*5\" office:value-type=\"float\" office:value=\"10\">"
           "<text:p>10</text:p></table:table-cell>";
  }
  return "<table:table-cell table:formula=\"of:=2*5\"/>";
}

// The sheet alone in a workbook of the form; texts as texts.
void write_sheet(const std::filesystem::path& file, Form form, const std::string& sheet, const Rows& rows) {
  if (form == Form::XlsxStored || form == Form::XlsxNoValue || form == Form::XlsxEmptyValue) {
    std::string data;
    for (uint32_t r = 0; r < rows.size(); ++r) {
      data += "<row r=\"" + std::to_string(r + 1) + "\">";
      for (uint32_t c = 0; c < rows[r].size(); ++c) {
        if (!rows[r][c].empty()) data += xlsx_cell(cell_reference({r, c}), rows[r][c], form);
      }
      data += "</row>";
    }
    write_zip(file, xlsx_members({{sheet, data}}));
    return;
  }
  if (form == Form::OdsStored || form == Form::OdsNoValue) {
    std::string table = "<table:table table:name=\"" + sheet + "\">";
    for (const auto& row : rows) {
      table += "<table:table-row>";
      for (const std::string& text : row) table += ods_cell(text, form);
      table += "</table:table-row>";
    }
    write_zip(file, ods_members(table + "</table:table>"));
    return;
  }
  std::vector<XlsCell> cells;
  for (uint16_t r = 0; r < rows.size(); ++r) {
    for (uint16_t c = 0; c < rows[r].size(); ++c) {
      const std::string& text = rows[r][c];
      if (text.empty()) continue;
      if (text != kFigure) {
        cells.push_back({r, c, text});
        continue;
      }
      Biff ten;
      ten.f64(10);
      const std::string result = form == Form::XlsStored ? ten.bytes() : xls_flagged_result(0);
      cells.push_back(xls_formula(r, c, result, xls_ptg_int(2) + xls_ptg_int(5) + "\x05"));
    }
  }
  write_xls(file, sheet, cells);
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
      const auto file = dir / ("book" + std::to_string(++n) + f.extension);
      write_sheet(file, f.form, i.sheet, i.rows);
      const std::string before = scalar(i.state);
      const Envelope e = i.run(file.string());
      if (f.stored) {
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
