// The report workbook. A total that equals its column's sum is written as a
// SUM formula over the body rows, so an edited copy still adds up; any other
// total stays the report's own figure. Headings, labels and text totals hold
// user text (register columns, bill names) and are cleaned like every cell:
// one control character would make the whole file unreadable.
#include "export/report_workbook.h"

#include <optional>
#include <set>
#include <string>
#include <variant>

#include "export/xlsx.h"
#include "util/numbers.h"
#include "util/text.h"

namespace corvane {

namespace {

struct ReportSheet {
  SheetWriter sheet;
  const WorkbookFormats* formats = nullptr;
  lxw_format* bold_text = nullptr;
  lxw_format* bold_number = nullptr;  // a total's percentage, in the body's number format
  uint32_t row = 4;
};

lxw_error write_bold(ReportSheet& s, uint32_t row, uint16_t col, std::string_view text) {
  return worksheet_write_string(s.sheet.worksheet, row, col, clean_cell_text(text).c_str(), s.bold_text);
}

std::optional<Decimal> cell_number(std::string_view text) { return parse_decimal(trim_ws(text)); }

// A field's value that is an amount as the report prints it ("1,234,567.50",
// "-12.00") is stored as that number; any other value (a date, a count, a
// percentage, words) stays text.
std::optional<Decimal> field_amount(std::string_view text) {
  const auto plain = without_thousands_commas(trim_ws(text));
  if (!plain || plain->empty()) return std::nullopt;
  const std::string_view digits = (*plain)[0] == '-' ? std::string_view(*plain).substr(1) : std::string_view(*plain);
  const size_t point = digits.find('.');
  if (point == 0 || point == std::string_view::npos || digits.size() - point != 3) return std::nullopt;
  for (size_t i = 0; i < digits.size(); ++i)
    if (i != point && (digits[i] < '0' || digits[i] > '9')) return std::nullopt;
  return parse_decimal(*plain);
}

ReportColKind kind_at(const ReportTable& t, std::size_t col) {
  return col < t.columns.size() ? t.columns[col].kind : ReportColKind::Text;
}

lxw_error write_body_cell(ReportSheet& s, uint32_t row, uint16_t col, ReportColKind kind, const std::string& text) {
  if (kind == ReportColKind::Money || kind == ReportColKind::Number || kind == ReportColKind::Pct) {
    if (auto v = cell_number(text)) {
      lxw_format* f = kind == ReportColKind::Money ? s.formats->money_format : s.formats->number_format;
      return write_number_cell(s.sheet, row, col, *v, f);
    }
  }
  return write_text_cell(s.sheet, row, col, text);
}

// The sum of a column over the body rows; none when a row is too short.
std::optional<Decimal> column_sum(const ReportTable& t, std::size_t col) {
  Decimal sum;
  for (const auto& r : t.rows) {
    if (r.size() <= col) return std::nullopt;
    if (auto v = cell_number(r[col])) sum += *v;
  }
  return sum;
}

lxw_error write_total_cell(ReportSheet& s, const ReportTable& t, uint32_t first_body, uint16_t col) {
  const std::string& text = (*t.total)[col];
  const ReportColKind kind = kind_at(t, col);
  const bool summable = col < t.columns.size() && (kind == ReportColKind::Money || kind == ReportColKind::Number);
  // A total's percentage is a number like the body's, but no sum.
  if (col < t.columns.size() && kind == ReportColKind::Pct) {
    if (auto pct = cell_number(text)) return write_number_cell(s.sheet, s.row, col, *pct, s.bold_number);
  }
  const std::optional<Decimal> value = summable ? cell_number(text) : std::nullopt;
  if (!value) return write_bold(s, s.row, col, text);
  if (!t.rows.empty()) {
    if (auto sum = column_sum(t, col); sum && *sum == *value) {
      const std::string formula = "SUM(" + cell_ref(first_body, col) + ":" +
                                  cell_ref(first_body + static_cast<uint32_t>(t.rows.size()) - 1, col) + ")";
      return write_formula_cell(s.sheet, s.row, col, formula, *value, s.formats->money_bold_format);
    }
  }
  return write_number_cell(s.sheet, s.row, col, *value, s.formats->money_bold_format);
}

lxw_error write_table(ReportSheet& s, const ReportTable& t) {
  for (std::size_t c = 0; c < t.columns.size(); ++c) {
    LXW_TRY(worksheet_write_string(s.sheet.worksheet, s.row, static_cast<uint16_t>(c),
                                   clean_cell_text(t.columns[c].label).c_str(), s.formats->heading_format));
  }
  ++s.row;
  const uint32_t first_body = s.row;
  for (const auto& r : t.rows) {
    for (std::size_t c = 0; c < r.size(); ++c)
      LXW_TRY(write_body_cell(s, s.row, static_cast<uint16_t>(c), kind_at(t, c), r[c]));
    ++s.row;
  }
  if (t.total) {
    for (std::size_t c = 0; c < t.total->size(); ++c)
      LXW_TRY(write_total_cell(s, t, first_body, static_cast<uint16_t>(c)));
    ++s.row;
  }
  ++s.row;  // one blank row after the table
  return LXW_NO_ERROR;
}

struct BlockWriter {
  ReportSheet& s;
  lxw_error operator()(const ReportHeading& h) {
    LXW_TRY(write_bold(s, s.row, 0, h.text));
    ++s.row;
    return LXW_NO_ERROR;
  }
  lxw_error operator()(const ReportText& t) {
    LXW_TRY(write_text_cell(s.sheet, s.row, 0, t.text));
    s.row += 2;
    return LXW_NO_ERROR;
  }
  lxw_error operator()(const ReportFields& f) {
    for (const auto& [label, value] : f.pairs) {
      LXW_TRY(write_bold(s, s.row, 0, label));
      if (auto amount = field_amount(value))
        LXW_TRY(write_number_cell(s.sheet, s.row, 1, *amount, s.formats->money_format));
      else
        LXW_TRY(write_text_cell(s.sheet, s.row, 1, value));
      ++s.row;
    }
    ++s.row;
    return LXW_NO_ERROR;
  }
  lxw_error operator()(const ReportTable& t) { return write_table(s, t); }
};

lxw_error fill_report(XlsxWorkbook& wb, const ReportDoc& doc) {
  const WorkbookFormats formats = build_workbook_formats(wb);
  lxw_format* bold = new_base_format(wb);
  format_set_bold(bold);
  lxw_format* bold_number = new_base_format(wb);
  format_set_bold(bold_number);
  format_set_num_format(bold_number, "#,##0.0000");
  std::set<std::string> used;
  lxw_error e = LXW_NO_ERROR;
  lxw_worksheet* ws = add_worksheet(wb, unique_sheet_name(doc.title, used), e);
  if (!ws) return e;
  ReportSheet s;
  s.formats = &formats;
  s.bold_text = bold;
  s.bold_number = bold_number;
  LXW_TRY(begin_sheet(ws, formats, doc.title + " — " + doc.project, {doc.subtitle}, s.sheet));
  LXW_TRY(write_text_cell(s.sheet, 2, 0, doc.date + "  " + doc.currency));
  for (const auto& block : doc.blocks) LXW_TRY(std::visit(BlockWriter{s}, block));
  return apply_column_widths(s.sheet);
}

}  // namespace

Status write_report_workbook(const ReportDoc& doc, const std::filesystem::path& path) {
  return write_workbook_replacing(path, [&](XlsxWorkbook& wb) { return fill_report(wb, doc); });
}

}  // namespace corvane
