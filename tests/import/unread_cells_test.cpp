// Every import through the dispatcher, each given its own small sheet whose
// one figure is a formula worth 10, written in every form a file may hold
// it, as the writers that send us workbooks write them: with its author's
// result stored (whatever the file asks of its calculation), or a formula
// the reader computes again (2*5, with a leading "=", another sheet's cell, a
// lookup of another sheet's table) over a stand-in, the figure is the
// author's 10; a formula it does not compute (PRODUCT(2,5)) saved without a
// result (no value, an empty value, a text that never follows) or with a
// stand-in (a workbook asking to be calculated on opening, an .xls RECALCID
// whose engine is 0, an empty text from a writer without a calculating
// program's mark) refuses the import in words naming the sheet and the cell,
// and what the import stores is as it was before. Never a figure of 0.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "import/unread_cells.h"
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
// Differs: 4 stored where the formula gives 10, in a book that asks for no
// calculation (its author's, left uncalculated on purpose).
enum class Held { Result, NoValue, EmptyValue, StandIn, EmptyText, TextThatNeverFollows, Differs };
// What the file says of its results, as its writer marks it.
enum class Mark {
  Calculated,  // a calculating program's file (an .xls RECALCID naming its engine, an .ods generator)
  AskCalc,     // fullCalcOnLoad, the calculate-on-open bit without a RECALCID, the .xlsb flag
  RecalcZero,  // .xls: a RECALCID whose engine is 0 and the calculate-on-open bit
  NoMark,      // .xls without RECALCID or bit, .ods naming no generator
};
// The formula, worth 10: one the reader computes; one it does not; the first
// with a leading "="; another sheet's cell (Data!A1, 5) times 2; a lookup
// of another sheet's table (VLOOKUP("Wall",Data!A2:B2,2,FALSE)).
enum class Fig { Computable, Opaque, Equals, CrossSheet, Lookup };

struct FileForm {
  const char* name;
  Format format;
  Held held;
  Mark mark;
  Fig fig;
  bool author;  // the import takes 10; else it is refused naming the cell
};

const FileForm kForms[] = {
    {".xlsx, result stored", Format::Xlsx, Held::Result, Mark::Calculated, Fig::Opaque, true},
    {".xlsx, no value", Format::Xlsx, Held::NoValue, Mark::Calculated, Fig::Opaque, false},
    {".xlsx, an empty value", Format::Xlsx, Held::EmptyValue, Mark::Calculated, Fig::Opaque, false},
    {".xlsx, no value, computed again", Format::Xlsx, Held::NoValue, Mark::Calculated, Fig::Computable, true},
    {".xlsx, fullCalcOnLoad and a stand-in 0", Format::Xlsx, Held::StandIn, Mark::AskCalc, Fig::Opaque, false},
    {".xlsx, fullCalcOnLoad and a stand-in 0, computed again", Format::Xlsx, Held::StandIn, Mark::AskCalc,
     Fig::Computable, true},
    {".xlsx, fullCalcOnLoad with its values", Format::Xlsx, Held::Result, Mark::AskCalc, Fig::Opaque, true},
    {".xlsx, a leading \"=\" and a stand-in 0", Format::Xlsx, Held::StandIn, Mark::AskCalc, Fig::Equals, true},
    {".xlsx, another sheet's cell and a stand-in 0", Format::Xlsx, Held::StandIn, Mark::AskCalc, Fig::CrossSheet, true},
    {".xlsx, a lookup and a stand-in 0", Format::Xlsx, Held::StandIn, Mark::AskCalc, Fig::Lookup, true},
    {".ods, result stored", Format::Ods, Held::Result, Mark::Calculated, Fig::Opaque, true},
    {".ods, no value", Format::Ods, Held::NoValue, Mark::Calculated, Fig::Opaque, false},
    {".ods, an unknown writer with its values", Format::Ods, Held::Result, Mark::NoMark, Fig::Opaque, true},
    {".ods, an unknown writer with its values, computed again", Format::Ods, Held::Result, Mark::NoMark,
     Fig::Computable, true},
    {".ods, no value, another sheet's cell", Format::Ods, Held::NoValue, Mark::NoMark, Fig::CrossSheet, true},
    {".ods, no value, a lookup", Format::Ods, Held::NoValue, Mark::NoMark, Fig::Lookup, true},
    {".xls, result stored", Format::Xls, Held::Result, Mark::Calculated, Fig::Opaque, true},
    {".xls, a text result that never follows", Format::Xls, Held::TextThatNeverFollows, Mark::Calculated, Fig::Opaque,
     false},
    {".xls, calculate on open, no RECALCID and a stand-in 0", Format::Xls, Held::StandIn, Mark::AskCalc, Fig::Opaque,
     false},
    {".xls, calculate on open, no RECALCID and a stand-in 0, computed again", Format::Xls, Held::StandIn, Mark::AskCalc,
     Fig::Computable, true},
    {".xls, calculate on open, no RECALCID, with its values", Format::Xls, Held::Result, Mark::AskCalc, Fig::Opaque,
     true},
    {".xls, RECALCID engine 0 and a stand-in 0", Format::Xls, Held::StandIn, Mark::RecalcZero, Fig::Opaque, false},
    {".xls, RECALCID engine 0 and a stand-in 0, computed again", Format::Xls, Held::StandIn, Mark::RecalcZero,
     Fig::Computable, true},
    {".xls, RECALCID engine 0, another sheet's cell", Format::Xls, Held::StandIn, Mark::RecalcZero, Fig::CrossSheet,
     true},
    {".xls, RECALCID engine 0, a lookup", Format::Xls, Held::StandIn, Mark::RecalcZero, Fig::Lookup, true},
    {".xls, an empty text, no RECALCID", Format::Xls, Held::EmptyText, Mark::NoMark, Fig::Opaque, false},
    {".xls, an empty text, no RECALCID, computed again", Format::Xls, Held::EmptyText, Mark::NoMark, Fig::Computable,
     true},
    {".xls, an empty text, no RECALCID, another sheet's cell", Format::Xls, Held::EmptyText, Mark::NoMark,
     Fig::CrossSheet, true},
    {".xls, an empty text, no RECALCID, a lookup", Format::Xls, Held::EmptyText, Mark::NoMark, Fig::Lookup, true},
    {".xlsb, result stored", Format::Xlsb, Held::Result, Mark::Calculated, Fig::Opaque, true},
    {".xlsb, calculate on open and a stand-in 0", Format::Xlsb, Held::StandIn, Mark::AskCalc, Fig::Opaque, false},
    {".xlsb, calculate on open and a stand-in 0, computed again", Format::Xlsb, Held::StandIn, Mark::AskCalc,
     Fig::Computable, true},
    {".xlsb, calculate on open, another sheet's cell", Format::Xlsb, Held::StandIn, Mark::AskCalc, Fig::CrossSheet,
     true},
    {".xlsb, calculate on open, a lookup", Format::Xlsb, Held::StandIn, Mark::AskCalc, Fig::Lookup, true},
};

using Rows = std::vector<std::vector<std::string>>;

bool reads_data(const FileForm& f) { return f.fig == Fig::CrossSheet || f.fig == Fig::Lookup; }

std::string xlsx_formula(const FileForm& f) {
  switch (f.fig) {
    case Fig::Computable: return "2*5";
    case Fig::Opaque: return "PRODUCT(2,5)";
    case Fig::Equals: return "=2*5";
    case Fig::CrossSheet: return "Data!A1*2";
    case Fig::Lookup: return "VLOOKUP(&quot;Wall&quot;,Data!A2:B2,2,FALSE)";
  }
  return "";
}

std::string xlsx_cell(const std::string& ref, const std::string& text, const FileForm& f) {
  if (text != kFigure) return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
  const char* value = f.held == Held::Result       ? "<v>10</v>"
                      : f.held == Held::Differs    ? "<v>4</v>"
                      : f.held == Held::StandIn    ? "<v>0</v>"
                      : f.held == Held::EmptyValue ? "<v></v>"
                                                   : "";
  return "<c r=\"" + ref + "\"><f>" + xlsx_formula(f) + "</f>" + value + "</c>";
}

std::string ods_cell(const std::string& text, const FileForm& f) {
  if (text.empty()) return "<table:table-cell/>";
  if (text != kFigure) {
    return "<table:table-cell office:value-type=\"string\"><text:p>" + text + "</text:p></table:table-cell>";
  }
  const char* formula = f.fig == Fig::Computable   ? "2*5"
                        : f.fig == Fig::CrossSheet ? "[Data.A1]*2"
                        : f.fig == Fig::Lookup     ? "VLOOKUP(&quot;Wall&quot;;[Data.A2:.B2];2;0)"
                                                   : "PRODUCT(2;5)";
  const std::string cell = std::string("<table:table-cell table:formula=\"of:=") + formula + "\"";
  if (f.held == Held::NoValue) return cell + "/>";
  const char* v = f.held == Held::Result ? "10" : "0";
  return cell + " office:value-type=\"float\" office:value=\"" + v + "\"><text:p>" + v + "</text:p></table:table-cell>";
}

// Parsed tokens of the formula, .xls (BIFF8) or .xlsb (BIFF12); the Data
// sheet is the workbook's second.
std::string figure_tokens(const FileForm& f, bool biff12) {
  switch (f.fig) {
    case Fig::Computable:
    case Fig::Equals: return xls_ptg_int(2) + xls_ptg_int(5) + "\x05";
    case Fig::Opaque: return xls_ptg_int(2) + xls_ptg_int(5) + xls_ptg_call(183, 2);
    case Fig::CrossSheet: return (biff12 ? xlsb_ptg_ref3d(1, 0, 0) : xls_ptg_ref3d(1, 0, 0)) + xls_ptg_int(2) + "\x05";
    case Fig::Lookup: {
      const std::string wall = biff12 ? std::string("\x17\x04\x00W\0a\0l\0l\0", 11) : xls_ptg_str(u"Wall");
      const std::string table = biff12 ? xlsb_ptg_area3d(1, 1, 0, 1, 1) : xls_ptg_area3d(1, 1, 0, 1, 1);
      return wall + table + xls_ptg_int(2) + std::string("\x1D\x00", 2) + xls_ptg_call(102, 4);
    }
  }
  return "";
}

// The sheet in a workbook of the form, with the Data sheet after it where the
// formula reads it; texts as texts.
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
      std::vector<XlsxSheet> sheets = {{sheet, data}};
      if (reads_data(f)) {
        sheets.push_back({"Data",
                          "<row r=\"1\"><c r=\"A1\"><v>5</v></c></row><row r=\"2\"><c r=\"A2\" "
                          "t=\"inlineStr\"><is><t>Wall</t></is></c><c r=\"B2\"><v>10</v></c></row>"});
      }
      Members members = xlsx_members(sheets);
      for (auto& [name, part] : members) {
        if (name == "xl/workbook.xml" && f.mark == Mark::AskCalc)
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
      table += "</table:table>";
      if (reads_data(f)) {
        table +=
            "<table:table table:name=\"Data\"><table:table-row><table:table-cell office:value-type=\"float\" "
            "office:value=\"5\"/></table:table-row><table:table-row><table:table-cell "
            "office:value-type=\"string\"><text:p>Wall</text:p></table:table-cell><table:table-cell "
            "office:value-type=\"float\" office:value=\"10\"/></table:table-row></table:table>";
      }
      write_zip(file, ods_members(table, f.mark == Mark::Calculated ? "LibreOffice/7.4.7.2$Linux_X86_64" : ""));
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
          const std::string result = f.held == Held::TextThatNeverFollows ? xls_flagged_result(0)
                                     : f.held == Held::EmptyText          ? xls_flagged_result(3)
                                                                          : value.bytes();
          const uint16_t flags = f.mark == Mark::AskCalc || f.mark == Mark::RecalcZero ? 0x0002 : 0;
          cells.push_back(xls_formula(r, c, result, figure_tokens(f, false), flags));
        }
      }
      std::vector<XlsSheet> sheets = {{sheet, cells}};
      if (reads_data(f)) {
        sheets.push_back({"Data", {{0, 0, 5.0}, {1, 0, std::string("Wall")}, {1, 1, 10.0}}});
      }
      std::string globals = f.mark == Mark::Calculated   ? xls_recalc_id(191029)
                            : f.mark == Mark::RecalcZero ? xls_recalc_id(0)
                                                         : std::string();
      if (reads_data(f)) globals += xls_sheet_references(2);
      write_xls(file, sheets, globals);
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
            out.emplace_back(XlsbFormula{f.held == Held::Result ? 10.0 : 0.0, figure_tokens(f, true)});
        }
      }
      std::vector<XlsbSheet> sheets = {{sheet, cells}};
      if (reads_data(f)) sheets.push_back({"Data", {{5.0}, {std::string("Wall"), 10.0}}});
      write_xlsb(
          file, sheets,
          {.calc_flags = static_cast<uint16_t>(f.mark == Mark::AskCalc ? 1 : 0), .sheet_references = reads_data(f)});
      return;
    }
  }
}

class UnreadCellsTest : public SubcontractFixture {
 protected:
  struct Import {
    const char* command;
    std::string sheet;
    Rows rows;  // the figure in the cell named by `cell`
    std::string cell;
    std::function<Envelope(const std::string& path)> run;
    std::string state;  // what the import stores, as one text
    std::function<std::string(const Envelope&)> figure;
    std::string author;  // the figure as stored from a file holding the result
    // What the answer says of the cells whose stored figures were kept
    // against their formulas, as "{place}: {text}" lines; none where the
    // answer has no words for the user.
    std::function<std::string(const Envelope&)> note = nullptr;
  };

  // Every import through the dispatcher, each with its small sheet.
  std::vector<Import> imports() {
    const int32_t item = add_item({.bill = bill, .ref = "1.1", .qty = "1", .description = std::string("Walls")});
    key = scalar("SELECT uuid FROM boq_items WHERE id = ?1", item);
    sc = add_subcontract({});
    add_line(sc, {.qty = "100", .code = "L1"});  // the claim's line, so the claim has no finding of its own
    auto last = [this](const std::string& sql) { return [this, sql](const Envelope&) { return scalar(sql); }; };
    return {
        {"import_boq_preview",
         "Bill 1",
         {{"Item", "Description", "Unit", "Qty", "Rate"}, {"9.1", "Doors", "nr", kFigure, "3"}},
         "D2",
         [&](const std::string& path) {
           const Envelope preview = call("preview_boq_import", {{"path", path}});
           if (!is_ok(preview)) return preview;
           preview_answer = preview.value;
           return call("import_boq_preview",
                       {{"projectId", project}, {"version", version()}, {"preview", preview.value}});
         },
         "SELECT COUNT(*) || '|' || IFNULL(group_concat(qty_s), '') FROM boq_items",
         last("SELECT qty_s FROM boq_items WHERE ref = '9.1' ORDER BY id DESC LIMIT 1"),
         "100000",
         [this](const Envelope&) { return finding_lines(preview_answer["findings"]); }},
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
         "1000",
         [](const Envelope& e) { return finding_lines(e.value["findings"]); }},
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
         "10",
         [](const Envelope& e) {
           std::string out;
           for (const auto& f : e.value["lines"][0]["findings"]) out += f.get<std::string>() + "\n";
           return out;
         }},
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
  }

  static std::string finding_lines(const Json& findings) {
    std::string out;
    for (const auto& f : findings) out += f["area"].get<std::string>() + ": " + f["text"].get<std::string>() + "\n";
    return out;
  }

  std::string key;
  int32_t sc = 0;
  Json preview_answer;
};

TEST_F(UnreadCellsTest, EveryImportTakesTheAuthorsFigureOrRefusesTheCell) {
  const std::vector<Import> imports = this->imports();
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

// A book left uncalculated on purpose: the formula gives 10, its author's
// figure 4 stands in every import, and every import whose answer speaks to
// the user names the cell. The others (a count, a summary of figures) have
// no words to carry it.
TEST_F(UnreadCellsTest, AnUncalculatedBooksFiguresStandWithANoteNamingTheCells) {
  const FileForm uncalculated = {"a stored 4 against 2*5", Format::Xlsx,    Held::Differs,
                                 Mark::Calculated,         Fig::Computable, true};
  const std::map<std::string, std::string> stored = {
      {"import_boq_preview", "40000"},  {"import_boq_updates", "40000"},    {"import_takeover", "400"},
      {"import_rate_library", "40000"}, {"verify_sc_application", "4"},     {"import_fee_schedule", "40000"},
      {"import_irs", "40000"},          {"upload_dashboard_inputs", "400"},
  };
  ScratchDir dir;
  for (const Import& i : imports()) {
    SCOPED_TRACE(i.command);
    const auto file = dir / (std::string(i.command) + ".xlsx");
    write_sheet(file, uncalculated, i.sheet, i.rows);
    const Envelope e = i.run(file.string());
    ASSERT_TRUE(is_ok(e)) << message_of(e);
    EXPECT_EQ(i.figure(e), stored.at(i.command));
    if (i.note) {
      EXPECT_EQ(i.note(e), i.sheet + " cell " + i.cell + ": " + kKeptResultsNote + "\n");
    }
  }
}

}  // namespace
}  // namespace corvane::testing
