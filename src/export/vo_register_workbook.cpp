/*
 * Lays out variations on two sheets whose amounts are formulas, each stored with a result worked
 * out here in Decimal. The line sheet goes first and hands back the index of its last row, from
 * which the register sheet builds the ranges its formulas sum over. The first library error ends
 * the work and becomes the Status the caller gets. Columns go by position: a heading's place in
 * its list, the column number of a cell and the letter in a formula have to change together.
 */
#include "export/vo_register_workbook.h"

#include <algorithm>

#include "domain/change/variations.h"
#include "export/xlsx.h"
#include "util/numbers.h"

namespace corvane {
namespace {

// Returns from the enclosing function, so it fits only where an lxw_error is returned. The
// do/while makes it one statement, which lets it stand under an `if` without braces.
#define LXW_TRY(expr)                                \
  do {                                               \
    lxw_error cvz_lxw_e = (expr);                    \
    if (cvz_lxw_e != LXW_NO_ERROR) return cvz_lxw_e; \
  } while (0)

constexpr uint32_t kFirstRow = 2;  // row 3: below the title and the headings
// The order of the total rows under the register; a status left out here would get no total.
constexpr VariationStatus kStatuses[] = {VariationStatus::Approved, VariationStatus::Pending, VariationStatus::Draft,
                                         VariationStatus::Rejected};

// A line whose mode is not one of the three counts as an addition, as its value does.
std::string_view type_text(const std::string& mode) {
  const auto m = enum_from_text<VoLineMode>(mode);
  return enum_label(m.value_or(VoLineMode::Add));
}

// An absent original rate stays nullopt and does not become zero, so the two cases remain
// distinct.
VoLineValue workbook_value(const VoLineRow& line) {
  VoLineValue v{line.mode, parse_decimal_or_zero(line.qty), parse_decimal_or_zero(line.rate), std::nullopt};
  if (line.original_rate) v.item_rate = parse_decimal_or_zero(*line.original_rate);
  return v;
}

lxw_error write_lines(XlsxWorkbook& wb, const WorkbookFormats& f, const std::vector<VariationDetail>& details,
                      std::string_view label, uint32_t& last_row) {
  lxw_error e = LXW_NO_ERROR;
  lxw_worksheet* ws = add_worksheet(wb, "VO lines", e);
  if (!ws) return e;
  SheetWriter sheet;
  LXW_TRY(begin_sheet(ws, f, std::string(label) + " \u2014 variation lines",
                      {"VO ref.", "Type", "BOQ item", "Description", "Unit", "Qty", "Rate", "Amount"}, sheet));
  uint32_t row = kFirstRow;
  for (const auto& d : details) {
    for (const auto& line : d.lines) {
      const VoLineValue v = workbook_value(line);
      const Decimal q = signed_line_qty(v);
      const Decimal p = effective_line_rate(v);
      const Decimal amount = value_vo_lines({v}).value_or(Decimal());
      // The library counts rows from 0 and formulas from 1: the first line, row 2, gets
      // ROUND(F3*G3,2).
      const std::string r = std::to_string(row + 1);
      LXW_TRY(write_text_cell(sheet, row, 0, d.row.reference));
      LXW_TRY(write_text_cell(sheet, row, 1, type_text(line.mode)));
      LXW_TRY(write_text_cell(sheet, row, 2, line.item_ref.value_or("")));
      LXW_TRY(write_text_cell(sheet, row, 3, line.description));
      LXW_TRY(write_text_cell(sheet, row, 4, line.unit));
      LXW_TRY(write_number_cell(sheet, row, 5, q, f.number_format));
      LXW_TRY(write_number_cell(sheet, row, 6, p, f.money_format));
      LXW_TRY(write_formula_cell(sheet, row, 7, "ROUND(F" + r + "*G" + r + ",2)", amount, f.money_format));
      ++row;
    }
  }
  // Three lines fill rows 2 to 4, so `row` ends at 5 and the result is 4. With no lines, `row - 1`
  // would be 1, the headings, and the range would run backwards.
  last_row = row == kFirstRow ? kFirstRow : row - 1;  // at least row 3
  return apply_column_widths(sheet);
}

lxw_error write_register(XlsxWorkbook& wb, const WorkbookFormats& f, const std::vector<VariationDetail>& details,
                         std::string_view label, uint32_t lines_last_row) {
  lxw_error e = LXW_NO_ERROR;
  lxw_worksheet* ws = add_worksheet(wb, "VO register", e);
  if (!ws) return e;
  SheetWriter sheet;
  LXW_TRY(begin_sheet(
      ws, f, std::string(label) + " \u2014 variation register",
      {"VO ref.", "Title", "Reason", "Date", "Status", "Integration", "Approved", "Age (days)", "Lines", "Amount"},
      sheet));
  const std::string refs = vo_lines_column_range(lines_last_row, 0);
  const std::string amounts = vo_lines_column_range(lines_last_row, 7);
  uint32_t row = kFirstRow;
  for (const auto& d : details) {
    const VariationRow& v = d.row;
    LXW_TRY(write_text_cell(sheet, row, 0, v.reference));
    LXW_TRY(write_text_cell(sheet, row, 1, v.title));
    LXW_TRY(write_text_cell(sheet, row, 2, v.reason));
    LXW_TRY(write_text_cell(sheet, row, 3, v.date));
    LXW_TRY(write_text_cell(sheet, row, 4, enum_label(v.status)));
    LXW_TRY(write_text_cell(sheet, row, 5, enum_label(v.integration)));
    LXW_TRY(write_text_cell(sheet, row, 6, v.approved_date.value_or("")));
    if (v.age_days) LXW_TRY(write_number_cell(sheet, row, 7, Decimal(*v.age_days), f.text_format));
    LXW_TRY(write_number_cell(sheet, row, 8, Decimal(v.lines), f.text_format));
    // EXACT keeps the match to this reference alone: a conditional sum would
    // read wildcards and comparison signs in it and ignore letter case.
    const std::string formula =
        "ROUND(SUMPRODUCT(--EXACT(" + refs + ",A" + std::to_string(row + 1) + ")," + amounts + "),2)";
    // The cached result is the variation's own stored amount; a program that recalculates replaces
    // it with the sum taken from the line sheet.
    LXW_TRY(write_formula_cell(sheet, row, 9, formula, parse_decimal_or_zero(v.amount), f.money_format));
    ++row;
  }
  const uint32_t last = details.empty() ? kFirstRow : row - 1;
  // The ranges end at `last`, above the totals, which stand in column 9 too: a total inside its
  // own range would be a circular reference.
  const std::string status_range = absolute_cell_ref(kFirstRow, 4) + ":" + absolute_cell_ref(last, 4);
  const std::string amount_range = absolute_cell_ref(kFirstRow, 9) + ":" + absolute_cell_ref(last, 9);
  row = row + 1;  // one empty row after the last variation, or after the headings
  for (const VariationStatus status : kStatuses) {
    // The caption and the cached sum go by the status's code, but SUMIF has to match the label,
    // since that is what column 4 holds.
    const std::string code(enum_text(status));
    LXW_TRY(write_text_cell(sheet, row, 8, "Total " + code));
    const std::string formula =
        "SUMIF(" + status_range + ",\"" + std::string(enum_label(status)) + "\"," + amount_range + ")";
    LXW_TRY(write_formula_cell(sheet, row, 9, formula, sum_amount_by_status(details, code).round_half_away(2),
                               f.money_bold_format));
    ++row;
  }
  return apply_column_widths(sheet);
}

}  // namespace

// Splits at the first digit, since the letters come first: (4, 27) is AB5 and gives $AB$5.
std::string absolute_cell_ref(uint32_t row, uint16_t col) {
  const std::string plain = cell_ref(row, col);
  const auto digits = plain.find_first_of("0123456789");
  return "$" + plain.substr(0, digits) + "$" + plain.substr(digits);
}

std::string vo_lines_column_range(uint32_t last_row, uint16_t col) {
  // The quotes are needed for the space in the name, which must equal the one write_lines gives
  // its sheet.
  return "'VO lines'!" + absolute_cell_ref(kFirstRow, col) + ":" + absolute_cell_ref(last_row, col);
}

Decimal sum_amount_by_status(const std::vector<VariationDetail>& details, std::string_view status) {
  Decimal total;
  for (const auto& d : details) {
    if (enum_text(d.row.status) == status) total += parse_decimal_or_zero(d.row.amount);
  }
  return total;
}

Status write_vo_register_workbook(const std::vector<VariationDetail>& details, std::string_view label,
                                  const std::filesystem::path& path) {
  return write_workbook_replacing(path, [&](XlsxWorkbook& wb) {
    const WorkbookFormats formats = build_workbook_formats(wb);
    uint32_t lines_last_row = kFirstRow;
    lxw_error e = write_lines(wb, formats, details, label, lines_last_row);
    // Runs second because its ranges need the row write_lines sets.
    if (e == LXW_NO_ERROR) e = write_register(wb, formats, details, label, lines_last_row);
    return e;
  });
}

}  // namespace corvane
