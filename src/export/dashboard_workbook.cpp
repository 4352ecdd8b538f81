// Writes the dashboard workbook. A formula column or a SUM total is written
// only where the figures the view carries agree with it, so the cached value
// is what the spreadsheet computes on load.
#include "export/dashboard_workbook.h"

#include <optional>
#include <set>

#include "domain/dashboard/figures.h"
#include "export/xlsx.h"
#include "util/numbers.h"
#include "util/text.h"

namespace corvane {

namespace {

// Gives the number in a display text, or nothing when the trimmed text is not one. Callers use the
// result to choose between a number cell and a text cell.
std::optional<Decimal> read_cell(std::string_view text) { return parse_decimal(trim_ws(text)); }

// A column computed from two others of the same row: (target, left, right).
struct FormulaColumn {
  // Indexes into the table's columns. The order of the last two matters: the formula is left minus
  // right.
  size_t target, left, right;
};

// Columns are found by their exact label, so this list depends on the wording of the report
// tables. When one of the three labels is missing, the rule is dropped and the target is written
// like an ordinary column. For SectionKey::Ipc with the columns "Applied (gross)", "Certified
// (gross)" and "Difference" at 1, 2 and 3, the result is {3, 2, 1}.
std::vector<FormulaColumn> formula_columns(SectionKey key, const ReportTable& t) {
  auto find = [&](std::string_view label) -> std::optional<size_t> {
    for (size_t i = 0; i < t.columns.size(); ++i) {
      if (t.columns[i].label == label) return i;
    }
    return std::nullopt;
  };
  std::vector<std::array<std::string_view, 3>> defs;
  if (key == SectionKey::Ipc) defs.push_back({"Difference", "Certified (gross)", "Applied (gross)"});
  if (key == SectionKey::Ps || key == SectionKey::Pc) {
    defs.push_back({"Balance", "Allowance", "Instructed"});
    defs.push_back({"Adjustment", "Certified", "Allowance"});
  }
  std::vector<FormulaColumn> out;
  for (const auto& d : defs) {
    auto target = find(d[0]), left = find(d[1]), right = find(d[2]);
    if (target && left && right) out.push_back({*target, *left, *right});
  }
  return out;
}

// Serves one write() call, with the workbook and the view held by reference. The formats belong to
// that workbook and are made at the start of write(), before any method that uses them. The block
// methods share a `row` passed by reference: each writes from it and leaves it at the next free
// row.
class DashboardWriter {
 public:
  DashboardWriter(XlsxWorkbook& wb, const DashboardView& view) : wb_(wb), view_(view) {}

  // The order of `visible` sets the order of the sheets, whatever the order in the view. A key
  // that matches no section is passed over, and `used` keeps sections with equal titles from
  // getting the same sheet name.
  lxw_error write(const std::vector<std::string>& visible) {
    formats_ = build_workbook_formats(wb_);
    label_ = new_base_format(wb_);
    format_set_bold(label_);
    paragraph_ = new_base_format(wb_);
    format_set_text_wrap(paragraph_);
    format_set_align(paragraph_, LXW_ALIGN_VERTICAL_TOP);
    std::set<std::string> used;
    bool any = false;
    for (const auto& key : visible) {
      const DashSection* section = nullptr;
      for (const auto& s : view_.sections) {
        if (enum_text(s.key) == key) {
          section = &s;
          break;
        }
      }
      if (!section) continue;
      any = true;
      LXW_TRY(write_section(*section, unique_sheet_name(section->title, used)));
    }
    // With nothing to show, the workbook gets one sheet that says so.
    if (!any) {
      lxw_error e = LXW_NO_ERROR;
      lxw_worksheet* ws = add_worksheet(wb_, "Sheet1", e);
      if (!ws) return e;
      LXW_TRY(worksheet_write_string(ws, 0, 0, "No sections are visible.", nullptr));
    }
    return LXW_NO_ERROR;
  }

 private:
  lxw_error write_section(const DashSection& section, const std::string& name) {
    lxw_error e = LXW_NO_ERROR;
    lxw_worksheet* ws = add_worksheet(wb_, name, e);
    if (!ws) return e;
    SheetWriter sheet;
    // The single blank heading fills the heading row, as tables bring their own headings further
    // down; content then starts at row 2.
    LXW_TRY(begin_sheet(ws, formats_, fill_text("{} \u2014 {} (cut-off {})", section.title, view_.title, view_.cutoff),
                        {""}, sheet));
    // These two sections are drawn from the view's narrative, remarks and tiles, not from the
    // section's blocks. They return early because they set their own column widths, which
    // apply_column_widths could replace.
    if (section.key == SectionKey::Exec) return write_exec(sheet);
    if (section.key == SectionKey::Key) return write_key_figures(sheet);
    uint32_t row = 2;
    for (const auto& block : section.blocks) LXW_TRY(write_block(sheet, section.key, block, row));
    return apply_column_widths(sheet);
  }

  lxw_error write_exec(SheetWriter& sheet) {
    LXW_TRY(worksheet_set_column(sheet.worksheet, 0, 0, 110, nullptr));
    uint32_t row = 2;
    for (const auto& line : view_.narrative)
      LXW_TRY(worksheet_write_string(sheet.worksheet, row++, 0, clean_cell_text(line).c_str(), paragraph_));
    if (view_.remarks.empty()) return LXW_NO_ERROR;
    // Leaves an empty row between the narrative and the remarks.
    ++row;
    LXW_TRY(worksheet_write_string(sheet.worksheet, row++, 0, "Management remarks", label_));
    for (const auto& r : view_.remarks)
      LXW_TRY(worksheet_write_string(sheet.worksheet, row++, 0, clean_cell_text(r).c_str(), paragraph_));
    return LXW_NO_ERROR;
  }

  // Writes a fixed list of labels in A and figures in B. The formulas name their cells outright,
  // so they hold only while the lines keep their order and the first one stays in spreadsheet row
  // 3.
  lxw_error write_key_figures(SheetWriter& sheet) {
    const auto amount = [&](const char* key) { return tile_amount(view_.tiles, key); };
    // Returns the tile's display text, or an empty string when the view has no such tile.
    const auto text = [&](const char* key) {
      for (const auto& t : view_.tiles) {
        if (t.key == key) return t.value;
      }
      return std::string();
    };
    const Decimal revised = amount("revised");
    // The zero check and the four decimals repeat the formula "IF(B5=0,0,ROUND(B10/B5,4))" below,
    // so the stored value matches it: 2500 of 12000 gives 0.2083.
    const Decimal certified_share = revised.is_zero() ? Decimal() : (amount("certified") / revised).round_half_away(4);
    struct Line {
      const char* label;
      // Selects which of the members is written: `value` alone, `formula` with `value` as its
      // stored result, or `text`.
      enum { Number, Formula, Text } how;
      Decimal value;
      const char* formula;
      lxw_format* format;
      std::string text;
    };
    // The first entry is B3, which makes the revised contract B5 and the certified amount B10; a
    // line put in between would shift the cells the formulas mean. The weighted variations are
    // worked back from the final contract so that B5+B6+B7 meets it: revised 1000, pending 50 and
    // a final 1080 leave 30.
    const Line lines[] = {
        {"Original contract", Line::Number, amount("original"), "", formats_.money_format, ""},
        {"Approved VOs", Line::Number, amount("approved"), "", formats_.money_format, ""},
        {"Revised contract", Line::Formula, revised, "B3+B4", formats_.money_bold_format, ""},
        {"VOs pending", Line::Number, amount("pending"), "", formats_.money_format, ""},
        {"Anticipated variations (weighted)", Line::Number, amount("afc") - revised - amount("pending"), "",
         formats_.money_format, ""},
        {"Anticipated final contract", Line::Formula, amount("afc"), "B5+B6+B7", formats_.money_bold_format, ""},
        {"Latest IPA (gross)", Line::Number, amount("latest_ipa"), "", formats_.money_format, ""},
        {"Certified to date (gross)", Line::Number, amount("certified"), "", formats_.money_format, ""},
        {"Paid to date", Line::Number, amount("paid"), "", formats_.money_format, ""},
        {"Outstanding", Line::Number, amount("outstanding"), "", formats_.money_format, ""},
        {"Retention held", Line::Number, amount("retention"), "", formats_.money_format, ""},
        {"Advance recovered", Line::Number, amount("advance"), "", formats_.money_format, ""},
        {"Certified % of revised", Line::Formula, certified_share, "IF(B5=0,0,ROUND(B10/B5,4))", formats_.pct_format,
         ""},
        {"CPI", Line::Text, {}, "", nullptr, text("cpi")},
        {"Time elapsed / value %", Line::Text, {}, "", nullptr, text("time")},
        {"Early warnings open", Line::Text, {}, "", nullptr, text("ew")},
    };
    uint32_t row = 2;
    for (const auto& l : lines) {
      LXW_TRY(worksheet_write_string(sheet.worksheet, row, 0, l.label, label_));
      if (l.how == Line::Number) LXW_TRY(write_number_cell(sheet, row, 1, l.value, l.format));
      if (l.how == Line::Formula) LXW_TRY(write_formula_cell(sheet, row, 1, l.formula, l.value, l.format));
      if (l.how == Line::Text) LXW_TRY(write_text_cell(sheet, row, 1, l.text));
      ++row;
    }
    LXW_TRY(worksheet_set_column(sheet.worksheet, 0, 0, 36, nullptr));
    // Only column B's tracked width: A keeps its 36.
    if (sheet.widths.size() > 1)
      LXW_TRY(worksheet_set_column(sheet.worksheet, 1, 1, std::min(sheet.widths[1], 70.0), nullptr));
    return LXW_NO_ERROR;
  }

  // Writes one block according to the type it holds. Headings and texts take one row with no gap
  // after them, while fields and tables end with an empty row.
  lxw_error write_block(SheetWriter& sheet, SectionKey key, const ReportBlock& block, uint32_t& row) {
    if (const auto* h = std::get_if<ReportHeading>(&block)) {
      LXW_TRY(worksheet_write_string(sheet.worksheet, row++, 0, clean_cell_text(h->text).c_str(), label_));
    } else if (const auto* t = std::get_if<ReportText>(&block)) {
      LXW_TRY(write_text_cell(sheet, row++, 0, t->text));
    } else if (const auto* f = std::get_if<ReportFields>(&block)) {
      for (const auto& [label, value] : f->pairs) {
        LXW_TRY(worksheet_write_string(sheet.worksheet, row, 0, clean_cell_text(label).c_str(), label_));
        // A value that reads as a number becomes a money cell; anything else stays text.
        if (auto d = read_cell(value))
          LXW_TRY(write_number_cell(sheet, row, 1, *d, formats_.money_format));
        else
          LXW_TRY(write_text_cell(sheet, row, 1, value));
        ++row;
      }
      ++row;
    } else if (const auto* table = std::get_if<ReportTable>(&block)) {
      LXW_TRY(write_table(sheet, key, *table, row));
    }
    return LXW_NO_ERROR;
  }

  // Writes the headings, the rows and an optional total row. Cells beyond the last column are
  // ignored, and a short row leaves its remaining cells blank.
  lxw_error write_table(SheetWriter& sheet, SectionKey key, const ReportTable& t, uint32_t& row) {
    for (size_t c = 0; c < t.columns.size(); ++c)
      LXW_TRY(worksheet_write_string(sheet.worksheet, row, static_cast<uint16_t>(c),
                                     clean_cell_text(t.columns[c].label).c_str(), formats_.heading_format));
    ++row;
    const auto formulas = formula_columns(key, t);
    // Kept for the SUM range of the total row, which runs from here to the last data row.
    const uint32_t first = row;
    for (const auto& cells : t.rows) {
      for (size_t c = 0; c < cells.size() && c < t.columns.size(); ++c) {
        const auto col = static_cast<uint16_t>(c);
        const auto d = read_cell(cells[c]);
        const FormulaColumn* formula = nullptr;
        for (const auto& f : formulas) {
          if (f.target == c) formula = &f;
        }
        const ReportColKind kind = t.columns[c].kind;
        // Text that is not a number stays text even in a formula column. In a text or date column
        // a number stays text as well, so a reference such as "007" keeps its zeros, unless the
        // column is a formula's target.
        if (!d || (!formula && (kind == ReportColKind::Text || kind == ReportColKind::Date))) {
          LXW_TRY(write_text_cell(sheet, row, col, cells[c]));
        } else if (formula) {
          // With left 2 and right 1, the cell in zero-based row 4 gets C5-B5, and the view's own
          // figure is stored as its value.
          const std::string text = cell_ref(row, static_cast<uint16_t>(formula->left)) + "-" +
                                   cell_ref(row, static_cast<uint16_t>(formula->right));
          LXW_TRY(write_formula_cell(sheet, row, col, text, *d, formats_.money_format));
        } else if (kind == ReportColKind::Money) {
          LXW_TRY(write_number_cell(sheet, row, col, *d, formats_.money_format));
        } else {
          LXW_TRY(write_number_cell(sheet, row, col, *d, formats_.number_format));
        }
      }
      ++row;
    }
    if (t.total) {
      const uint32_t last = row - 1;
      for (size_t c = 0; c < t.total->size() && c < t.columns.size(); ++c) {
        const auto col = static_cast<uint16_t>(c);
        const std::string& cell = (*t.total)[c];
        const auto d = read_cell(cell);
        // A live total needs a money column and at least one row; without rows `last` would lie
        // above `first`.
        if (d && t.columns[c].kind == ReportColKind::Money && !t.rows.empty()) {
          // Adds up the column as SUM would see it, with cells that are not numbers counting as
          // zero. Rows of 100 and 50 under a total of 150 give a SUM formula; under a total of 140
          // the cell gets the plain number 140, so the sheet shows the view's figure and not
          // another one.
          Decimal sum;
          for (const auto& r : t.rows) {
            if (c < r.size()) sum += read_cell(r[c]).value_or(Decimal());
          }
          if (sum == *d)
            LXW_TRY(write_formula_cell(sheet, row, col,
                                       fill_text("SUM({}:{})", cell_ref(first, col), cell_ref(last, col)), *d,
                                       formats_.money_bold_format));
          else
            LXW_TRY(write_number_cell(sheet, row, col, *d, formats_.money_bold_format));
        } else {
          // Labels and totals of other column kinds are written as bold text, exactly as the view
          // words them apart from the cleaning.
          LXW_TRY(worksheet_write_string(sheet.worksheet, row, col, clean_cell_text(cell).c_str(), label_));
        }
      }
      ++row;
    }
    // Leaves an empty row before the next block.
    ++row;
    return LXW_NO_ERROR;
  }

  XlsxWorkbook& wb_;
  const DashboardView& view_;
  WorkbookFormats formats_;
  lxw_format* label_ = nullptr;
  lxw_format* paragraph_ = nullptr;
};

}  // namespace

// `visible` holds section keys as enum text; it both filters the sheets and orders them.
Status write_dashboard_workbook(const DashboardView& view, const std::vector<std::string>& visible,
                                const std::filesystem::path& path) {
  return write_workbook_replacing(path, [&](XlsxWorkbook& wb) { return DashboardWriter(wb, view).write(visible); });
}

}  // namespace corvane
