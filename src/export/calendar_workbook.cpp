#include "export/calendar_workbook.h"

#include <string>

#include "domain/valuation/valuation.h"
#include "export/xlsx.h"
#include "util/numbers.h"

namespace corvane {
namespace {

constexpr uint32_t kFirstRow = 2;  // row 3: below the title and the headings
constexpr uint16_t kApplied = 9, kCertified = 10, kPaid = 11, kOutstanding = 12;

// Only a certificate leaves something outstanding; before it the column shows 0.
bool has_certificate(const PeriodSummary& p) { return is_certified_or_paid(p.status); }

std::string joined(const std::vector<Overdue>& overdue) {
  std::string out;
  for (const Overdue o : overdue) out += (out.empty() ? "" : ", ") + std::string(enum_label(o));
  return out;
}

lxw_error write_calendar(XlsxWorkbook& wb, const PeriodsView& view, std::string_view label) {
  const WorkbookFormats f = build_workbook_formats(wb);
  lxw_error e = LXW_NO_ERROR;
  lxw_worksheet* ws = add_worksheet(wb, "IPA-IPC calendar", e);
  if (!ws) return e;
  SheetWriter sheet;
  LXW_TRY(begin_sheet(ws, f, std::string(label) + " \u2014 IPA / IPC calendar (" + view.currency + ")",
                      {"IPC", "Cut-off", "Status", "IPA due", "Submitted", "IPC due", "Certified", "Payment due",
                       "Paid on", "Applied (J)", "Certified (J)", "Paid", "Outstanding", "Overdue"},
                      sheet));
  Decimal applied, certified, paid, outstanding;
  uint32_t row = kFirstRow;
  for (const PeriodSummary& p : view.periods) {
    LXW_TRY(write_number_cell(sheet, row, 0, Decimal(p.no), f.text_format));
    LXW_TRY(write_text_cell(sheet, row, 1, p.cutoff));
    LXW_TRY(write_text_cell(sheet, row, 2, enum_label(p.status)));
    LXW_TRY(write_text_cell(sheet, row, 3, p.ipa_due));
    LXW_TRY(write_text_cell(sheet, row, 4, p.submitted_at.value_or("")));
    LXW_TRY(write_text_cell(sheet, row, 5, p.ipc_due.value_or("")));
    LXW_TRY(write_text_cell(sheet, row, 6, p.certified_at.value_or("")));
    LXW_TRY(write_text_cell(sheet, row, 7, p.pay_due.value_or("")));
    LXW_TRY(write_text_cell(sheet, row, 8, p.paid_at.value_or("")));
    const Decimal a = parse_decimal_or_zero(p.applied);
    const std::optional<std::string> due = certified_amount_due(p);
    const Decimal c = due ? parse_decimal_or_zero(*due) : Decimal();
    const Decimal pd = parse_decimal_or_zero(p.paid);
    LXW_TRY(write_number_cell(sheet, row, kApplied, a, f.money_format));
    LXW_TRY(write_number_cell(sheet, row, kCertified, c, f.money_format));
    LXW_TRY(write_number_cell(sheet, row, kPaid, pd, f.money_format));
    if (has_certificate(p)) {
      const Decimal o = parse_decimal_or_zero(p.outstanding);
      const std::string r = std::to_string(row + 1);
      LXW_TRY(write_formula_cell(sheet, row, kOutstanding, "ROUND(K" + r + "-L" + r + ",2)", o, f.money_format));
      outstanding += o;
    } else {
      LXW_TRY(write_number_cell(sheet, row, kOutstanding, Decimal(), f.money_format));
    }
    LXW_TRY(write_text_cell(sheet, row, 13, joined(p.overdue)));
    applied += a;
    certified += c;
    paid += pd;
    ++row;
  }
  if (!view.periods.empty()) {
    LXW_TRY(write_text_cell(sheet, row, 2, "Total"));
    const std::string last = std::to_string(row);  // the spreadsheet row of the last application
    const std::pair<uint16_t, const Decimal*> totals[] = {
        {kApplied, &applied}, {kCertified, &certified}, {kPaid, &paid}, {kOutstanding, &outstanding}};
    for (const auto& [col, sum] : totals) {
      const std::string letter = cell_ref(0, col).substr(0, 1);
      LXW_TRY(
          write_formula_cell(sheet, row, col, "SUM(" + letter + "3:" + letter + last + ")", *sum, f.money_bold_format));
    }
  }
  return apply_column_widths(std::move(sheet));
}

}  // namespace

Status write_calendar_workbook(const PeriodsView& view, std::string_view label, const std::filesystem::path& path) {
  return write_workbook_replacing(path, [&](XlsxWorkbook& wb) { return write_calendar(wb, view, label); });
}

}  // namespace corvane
