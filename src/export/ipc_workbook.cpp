#include "export/ipc_workbook.h"

#include <array>
#include <set>
#include <vector>

#include "export/xlsx.h"
#include "util/enum_codec.h"
#include "util/numbers.h"

namespace corvane {
namespace {

constexpr uint32_t kFirstRow = 2;    // row 3: below the title and the headings
constexpr uint32_t kTermsBase = 18;  // the terms' values sit in C19 to C24
constexpr uint16_t kApplied = 2, kCertified = 3, kDifference = 4;

// Item sheet columns.
constexpr uint16_t kRate = 4, kType = 5, kAppliedToDate = 7, kCertifiedToDate = 11;

Decimal num(const std::string& text) { return parse_decimal_or_zero(text); }

lxw_error write_items(XlsxWorkbook& wb, const WorkbookFormats& f, const PeriodDetail& d, std::string_view label,
                      const std::string& name, uint32_t& last_row) {
  lxw_error e = LXW_NO_ERROR;
  lxw_worksheet* ws = add_worksheet(wb, name, e);
  if (!ws) return e;
  const PeriodSummary& s = d.summary;
  SheetWriter sheet;
  LXW_TRY(begin_sheet(
      ws, f, std::string(label) + " \u2014 IPC " + std::to_string(s.no) + " (cut-off " + s.cutoff + ") \u2014 items",
      {"BOQ ID", "Description", "Unit", "BOQ qty", "Rate", "Type", "Applied previous", "Applied to date",
       "Applied this period", "Applied value", "Certified previous", "Certified to date", "Certified this period",
       "Certified value"},
      sheet));
  uint32_t row = kFirstRow;
  for (const PeriodItem& item : d.items) {
    LXW_TRY(write_text_cell(sheet, row, 0, item.reference));
    LXW_TRY(write_text_cell(sheet, row, 1, item.description));
    LXW_TRY(write_text_cell(sheet, row, 2, item.unit));
    if (item.is_summary) {
      LXW_TRY(write_text_cell(sheet, row, kType, "S"));
      ++row;
      continue;
    }
    const std::string r = std::to_string(row + 1);
    const Decimal prev_sub = num(item.previous_applied), sub = num(item.applied);
    const Decimal prev_appr = num(item.previous_certified), appr = num(item.certified);
    LXW_TRY(write_number_cell(sheet, row, 3, num(item.boq_qty), f.number_format));
    LXW_TRY(write_number_cell(sheet, row, kRate, num(item.rate), f.money_format));
    LXW_TRY(write_text_cell(sheet, row, kType, item.is_vo ? "V" : "C"));
    LXW_TRY(write_number_cell(sheet, row, 6, prev_sub, f.number_format));
    LXW_TRY(write_number_cell(sheet, row, kAppliedToDate, sub, f.number_format));
    LXW_TRY(write_formula_cell(sheet, row, 8, "H" + r + "-G" + r, sub - prev_sub, f.number_format));
    LXW_TRY(
        write_formula_cell(sheet, row, 9, "ROUND(H" + r + "*E" + r + ",2)", num(item.applied_value), f.money_format));
    LXW_TRY(write_number_cell(sheet, row, 10, prev_appr, f.number_format));
    LXW_TRY(write_number_cell(sheet, row, kCertifiedToDate, appr, f.number_format));
    LXW_TRY(write_formula_cell(sheet, row, 12, "L" + r + "-K" + r, appr - prev_appr, f.number_format));
    LXW_TRY(write_formula_cell(sheet, row, 13, "ROUND(L" + r + "*E" + r + ",2)", num(item.certified_value),
                               f.money_format));
    ++row;
  }
  last_row = row == kFirstRow ? kFirstRow : row - 1;  // at least row 3
  return apply_column_widths(sheet);
}

// One row of the contract-terms block; gives the absolute reference of its value.
lxw_error write_term_row(SheetWriter& sheet, uint32_t index, std::string_view label, const Decimal& value,
                         lxw_format* format, std::string& ref) {
  const uint32_t row = kTermsBase + index;
  LXW_TRY(write_text_cell(sheet, row, 1, label));
  LXW_TRY(write_number_cell(sheet, row, 2, value, format));
  ref = "$C$" + std::to_string(row + 1);
  return LXW_NO_ERROR;
}

// The twelve lines in the order the summary prints them.
struct LineRow {
  const char* letter;
  const char* label;
  std::string Lines::*figure;
};
const std::array<LineRow, 12> kLineRows = {{
    {"A", "Work done to date", &Lines::work_done},
    {"B", "Variations to date", &Lines::variations},
    {"C", "Materials on site", &Lines::materials_on_site},
    {"D", "Gross value to date (A + B + C)", &Lines::gross_value},
    {"E", "Retention", &Lines::retention_held},
    {"F", "Advance recovered", &Lines::advance_recovered},
    {"K", "Other deductions to date", &Lines::other_deductions},
    {"Hc", "Net to date (D \u2212 E \u2212 F \u2212 K)", &Lines::net_to_date},
    {"G", "Previous certificates", &Lines::previous_certificates},
    {"H", "Net this certificate (Hc \u2212 G)", &Lines::net_this_certificate},
    {"I", "VAT", &Lines::vat},
    {"J", "Amount due (H + I)", &Lines::amount_due},
}};
enum LineIndex { kA, kB, kC, kD, kE, kF, kK, kHc, kG, kH, kI, kJ };

struct TermRefs {
  std::string sum, retention, limit, advance, recovery, vat;
};

// The formula of one line in one column, or nothing where the line is a
// plain figure.
std::optional<std::string> line_formula(int line, char col, const std::string& types, const std::string& qty,
                                        const std::string& rates, const TermRefs& t) {
  const std::string c(1, col);
  const auto at = [&](int spreadsheet_row) { return c + std::to_string(spreadsheet_row); };
  switch (line) {
    case kA: return "ROUND(SUMPRODUCT((" + types + "=\"C\")*" + qty + "*" + rates + "),2)";
    case kB: return "ROUND(SUMPRODUCT((" + types + "=\"V\")*" + qty + "*" + rates + "),2)";
    case kD: return "ROUND(" + at(3) + "+" + at(4) + "+" + at(5) + ",2)";
    case kE: return "ROUND(MIN(" + at(6) + "*" + t.retention + "/100," + t.sum + "*" + t.limit + "/100),2)";
    case kF: return "ROUND(MIN(" + t.sum + "*" + t.advance + "/100," + at(6) + "*" + t.recovery + "/100),2)";
    case kHc: return "ROUND(" + at(6) + "-" + at(7) + "-" + at(8) + "-" + at(9) + ",2)";
    case kH: return "ROUND(" + at(10) + "-" + at(11) + ",2)";
    case kI: return "ROUND(" + at(12) + "*" + t.vat + "/100,2)";
    case kJ: return "ROUND(" + at(12) + "+" + at(13) + ",2)";
    default: return std::nullopt;
  }
}

// Whether a past certificate keeps the line as its stored figure rather
// than a formula.
bool stored_in_history(int line, const Hist& h) {
  switch (line) {
    case kHc: return h.net.has_value();
    case kI: return h.vat.has_value();
    case kH:
    case kJ: return false;
    default: return true;
  }
}

lxw_error write_summary(XlsxWorkbook& wb, const WorkbookFormats& f, const PeriodDetail& d, std::string_view label,
                        std::string_view currency, const std::string& name, const std::string& items_name,
                        uint32_t last_item_row) {
  lxw_error e = LXW_NO_ERROR;
  lxw_worksheet* ws = add_worksheet(wb, name, e);
  if (!ws) return e;
  const PeriodSummary& s = d.summary;
  SheetWriter sheet;
  LXW_TRY(begin_sheet(
      ws, f,
      std::string(label) + " \u2014 Payment application " + std::to_string(s.no) + " \u2014 " + std::string(currency),
      {"Line", "Description", "Applied (IPA)", "Certified (IPC)", "Difference"}, sheet));

  lxw_format* bold_text = new_base_format(wb);
  format_set_bold(bold_text);
  LXW_TRY(worksheet_write_string(ws, kTermsBase - 1, 1, "Contract terms", bold_text));
  TermRefs t;
  LXW_TRY(write_term_row(sheet, 0, "Original contract sum", num(d.original_sum), f.money_format, t.sum));
  LXW_TRY(write_term_row(sheet, 1, "Retention %", num(d.terms.retention_pct), f.number_format, t.retention));
  LXW_TRY(write_term_row(sheet, 2, "Retention limit % of contract", num(d.terms.retention_limit_pct), f.number_format,
                         t.limit));
  LXW_TRY(write_term_row(sheet, 3, "Advance % of contract", num(d.terms.advance_pct), f.number_format, t.advance));
  LXW_TRY(
      write_term_row(sheet, 4, "Advance recovery % of gross", num(d.terms.recovery_pct), f.number_format, t.recovery));
  LXW_TRY(write_term_row(sheet, 5, "VAT %", num(d.terms.vat_pct), f.number_format, t.vat));

  const std::string types = item_column_range(items_name, last_item_row, kType);
  const std::string rates = item_column_range(items_name, last_item_row, kRate);
  struct Side {
    uint16_t col;
    const Lines& lines;
    std::string qty;
    Decimal materials;
  };
  // An issued certificate's work and variations are its own figures: items
  // deleted since still count in them, and no item list can give them again.
  const bool issued = is_certified_or_paid(s.status);
  const Side sides[] = {
      {kApplied, d.applied, item_column_range(items_name, last_item_row, kAppliedToDate), num(d.materials_on_site)},
      {kCertified, d.certified, item_column_range(items_name, last_item_row, kCertifiedToDate),
       num(d.materials_on_site_certified.value_or(d.materials_on_site))},
  };
  for (size_t i = 0; i < kLineRows.size(); ++i) {
    const int line = static_cast<int>(i);
    const uint32_t row = kFirstRow + static_cast<uint32_t>(i);
    const LineRow& l = kLineRows[i];
    LXW_TRY(write_text_cell(sheet, row, 0, l.letter));
    LXW_TRY(write_text_cell(sheet, row, 1, l.label));
    lxw_format* format = line == kJ ? f.money_bold_format : f.money_format;
    for (const Side& side : sides) {
      const Decimal figure = num(side.lines.*l.figure);
      if ((d.hist && stored_in_history(line, *d.hist)) || (issued && (line == kA || line == kB))) {
        LXW_TRY(write_number_cell(sheet, row, side.col, figure, format));
      } else if (auto formula = line_formula(line, side.col == kApplied ? 'C' : 'D', types, side.qty, rates, t)) {
        LXW_TRY(write_formula_cell(sheet, row, side.col, *formula, figure, format));
      } else {
        LXW_TRY(write_number_cell(sheet, row, side.col, line == kC ? side.materials : figure, format));
      }
    }
    const std::string r = std::to_string(row + 1);
    const Decimal difference = num(d.certified.*l.figure) - num(d.applied.*l.figure);
    LXW_TRY(write_formula_cell(sheet, row, kDifference, "D" + r + "-C" + r, difference, f.money_format));
  }
  std::string footer = "Status: " + std::string(enum_label(s.status)) + " \u00b7 cut-off " + s.cutoff;
  if (!s.ipc_ref.empty()) footer += " \u00b7 " + s.ipc_ref;
  LXW_TRY(write_text_cell(sheet, 15, 1, footer));
  LXW_TRY(apply_column_widths(std::move(sheet)));
  if (lxw_worksheet* summary = workbook_get_worksheet_by_name(wb.get(), name.c_str())) {
    worksheet_activate(summary);
    LXW_TRY(worksheet_set_column(summary, 1, 1, 42, nullptr));
  }
  return LXW_NO_ERROR;
}

}  // namespace

std::string item_column_range(std::string_view sheet, uint32_t last_row, uint16_t col) {
  std::string quoted;
  for (char c : sheet) {
    quoted += c;
    if (c == '\'') quoted += c;
  }
  return "'" + quoted + "'!" + cell_ref(kFirstRow, col) + ":" + cell_ref(last_row, col);
}

Status write_ipc_workbook(const PeriodDetail& detail, std::string_view label, std::string_view currency,
                          const std::filesystem::path& path) {
  return write_workbook_replacing(path, [&](XlsxWorkbook& wb) {
    const WorkbookFormats formats = build_workbook_formats(wb);
    std::set<std::string> used;
    const std::string no = std::to_string(detail.summary.no);
    const std::string items_name = unique_sheet_name("IPC " + no + " items", used);
    const std::string summary_name = unique_sheet_name("IPC " + no + " summary", used);
    uint32_t last_item_row = kFirstRow;
    lxw_error e = write_items(wb, formats, detail, label, items_name, last_item_row);
    if (e == LXW_NO_ERROR) {
      e = write_summary(wb, formats, detail, label, currency, summary_name, items_name, last_item_row);
    }
    return e;
  });
}

}  // namespace corvane
