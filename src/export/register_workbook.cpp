/*
 * Writes a register view to one worksheet: headings, a row per record and, when there are records,
 * a row of totals. The sheet position of each column is recorded before any record is written,
 * because formulas name their cells by column key and may point to columns further right. Each
 * value then becomes a live formula, a number or text, depending on whether its column has a
 * template, whether its text parses as a decimal, and the column's kind. The view's own figures
 * are stored beside the formulas as their cached results.
 */
#include "export/register_workbook.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "export/xlsx.h"
#include "util/numbers.h"
#include "util/text.h"

namespace corvane {
namespace {

// The formula of a computed column the sheet recomputes, "{key}" standing for
// that column's cell in the same row and a–d for the view's weights.
std::optional<std::string_view> formula_template(std::string_view register_key, std::string_view col) {
  struct Entry {
    std::string_view reg, col, formula;
  };
  // Each key in braces must be a column key of that register or a weight letter. With labour 100,
  // plant 50, materials 50 and addon 10, the dayworks total is 200 * 1.1 = 220. "adjustment"
  // refers to the computed "pn" cell, so a changed index carries through both.
  static constexpr Entry kFormulas[] = {
      {"risk", "score", "{p}*{i}"},
      {"risk", "emv", "ROUND({impact}*{prob}/100,2)"},
      {"commitments", "uninvoiced", "{committed}-{invoiced}"},
      {"dayworks", "total", "ROUND(({labour}+{plant}+{materials})*(1+{addon}/100),2)"},
      {"priceadj", "pn", "ROUND({a}+{b}*{ln}/{lo}+{c}*{en}/{eo}+{d}*{mn}/{mo},4)"},
      {"priceadj", "adjustment", "ROUND({value}*({pn}-1),2)"},
  };
  for (const Entry& e : kFormulas) {
    if (e.reg == register_key && e.col == col) return e.formula;
  }
  return std::nullopt;
}

class RegisterWorkbookWriter {
 public:
  RegisterWorkbookWriter(XlsxWorkbook& wb, const RegisterView& view, std::string_view label)
      : wb_(wb), view_(view), label_(label) {}

  lxw_error write() {
    formats_ = build_workbook_formats(wb_);
    lxw_error e = LXW_NO_ERROR;
    lxw_worksheet* ws = add_worksheet(wb_, "Sheet1", e);
    if (!ws) return e;
    const RegisterDef& def = view_.def;
    std::vector<std::string> headings = {"Ref."};
    // Column 0 holds the reference, so definition column c sits at c + 1 and the status follows
    // the last one: with three columns, 1 to 3 and then 4.
    for (size_t c = 0; c < def.cols.size(); ++c) {
      headings.push_back(def.cols[c].label);
      column_of_[def.cols[c].key] = static_cast<uint16_t>(c + 1);
    }
    headings.emplace_back("Status");
    LXW_TRY(begin_sheet(ws, formats_, label_ + " — " + def.name, headings, sheet_));

    const auto status_col = static_cast<uint16_t>(def.cols.size() + 1);
    // Records start at row 2, below what begin_sheet writes. The SUM range in write_totals starts
    // at the same row, so the two must change together.
    uint32_t row = 2;
    for (const RegisterRowView& r : view_.rows) {
      LXW_TRY(write_text_cell(sheet_, row, 0, r.reference));
      for (size_t c = 0; c < def.cols.size(); ++c) {
        LXW_TRY(write_value(row, static_cast<uint16_t>(c + 1), def.cols[c], r.values));
      }
      LXW_TRY(write_text_cell(sheet_, row, status_col, r.status));
      ++row;
    }
    // Three records fill rows 2 to 4 and leave `row` at 5, so the sum ends at 4 and the totals go
    // to row 6, after a blank one. With no records the range would run backwards, so no totals are
    // written.
    if (!view_.rows.empty()) LXW_TRY(write_totals(row - 1, row + 1));
    return apply_column_widths(sheet_);
  }

 private:
  lxw_format* number_format_of(ColKind kind) const {
    if (kind == ColKind::Money) return formats_.money_format;
    if (kind == ColKind::Number) return formats_.number_format;
    return formats_.text_format;
  }

  // Copies the template and replaces each braced key. Columns are looked up first, so a letter
  // from a to d means a weight only when no column has that key.
  std::string build_formula(std::string_view tmpl, uint32_t row) const {
    const std::vector<std::string>& weights = view_.weights ? *view_.weights : no_weights_;
    std::string out;
    for (size_t i = 0; i < tmpl.size(); ++i) {
      if (tmpl[i] == '{') {
        // Relies on each "{" having its "}", as the templates above do.
        const size_t end = tmpl.find('}', i);
        const std::string key(tmpl.substr(i + 1, end - i - 1));
        auto col = column_of_.find(key);
        if (col != column_of_.end()) {
          out += cell_ref(row, col->second);
        } else if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'd' && weights.size() == 4) {
          // "c" is index 2, the third weight, put in as the text the view holds.
          out += weights[static_cast<size_t>(key[0] - 'a')];
        }
        i = end;
      } else {
        out += tmpl[i];
      }
    }
    return out;
  }

  lxw_error write_value(uint32_t row, uint16_t col, const ColDef& def, const RegisterValues& values) {
    auto it = values.find(def.key);
    const std::string text = it == values.end() ? std::string() : it->second;
    const std::optional<Decimal> number = parse_decimal(trim_ws(text));
    // A formula is written only when the view has a number to cache with it. A computed column
    // whose value is missing or not numeric falls through and is written as text.
    if (auto tmpl = formula_template(enum_text(view_.def.key), def.key); tmpl && number) {
      return write_formula_cell(sheet_, row, col, build_formula(*tmpl, row), *number, number_format_of(def.kind));
    }
    switch (def.kind) {
      case ColKind::Money:
      case ColKind::Number:
      case ColKind::Int:
      case ColKind::Pct:
      case ColKind::Select:
        // A Select may hold either: "4" becomes a number and "High" stays text.
        if (number) return write_number_cell(sheet_, row, col, *number, number_format_of(def.kind));
        return write_text_cell(sheet_, row, col, text);
      // These kinds stay text even when they look numeric, so "007" keeps its zeros.
      case ColKind::Text:
      case ColKind::Long:
      case ColKind::Date:
      case ColKind::Bool: break;
    }
    return write_text_cell(sheet_, row, col, text);
  }

  lxw_error write_totals(uint32_t last_data_row, uint32_t total_row) {
    LXW_TRY(write_text_cell(sheet_, total_row, 0, "Total"));
    for (size_t c = 0; c < view_.def.cols.size(); ++c) {
      const ColDef& def = view_.def.cols[c];
      if (def.kind != ColKind::Money) continue;
      const auto col = static_cast<uint16_t>(c + 1);
      auto total = view_.totals.find(def.key);
      // A total that is missing or doesn't parse is cached as zero; the formula itself still
      // covers the column.
      const Decimal cached = total == view_.totals.end() ? Decimal() : parse_decimal(total->second).value_or(Decimal());
      const std::string formula = "SUM(" + cell_ref(2, col) + ":" + cell_ref(last_data_row, col) + ")";
      LXW_TRY(write_formula_cell(sheet_, total_row, col, formula, cached, formats_.money_bold_format));
    }
    return LXW_NO_ERROR;
  }

  XlsxWorkbook& wb_;
  const RegisterView& view_;
  std::string label_;
  WorkbookFormats formats_;
  SheetWriter sheet_;
  std::map<std::string, uint16_t> column_of_;
  // Lets build_formula bind a reference when the view has no weights; being empty, it fails the
  // test for four.
  const std::vector<std::string> no_weights_;
};

}  // namespace

Status write_register_workbook(const RegisterView& view, std::string_view project_label,
                               const std::filesystem::path& path) {
  return write_workbook_replacing(
      path, [&](XlsxWorkbook& wb) { return RegisterWorkbookWriter(wb, view, project_label).write(); });
}

}  // namespace corvane
