#include "export/calendar_workbook.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "domain/valuation/valuation.h"
#include "export/xlsx.h"
#include "util/numbers.h"

namespace corvane {
namespace {

constexpr uint32_t kFirstRow = 2;  // row 3: below the title and the headings
constexpr uint16_t kApplied = 9, kCertified = 10, kPaid = 11, kOutstanding = 12, kCurrency = 14;

// Only a certificate leaves something outstanding; before it the column shows 0.
bool has_certificate(const PeriodSummary& p) { return is_certified_or_paid(p.status); }

std::string joined(const std::vector<Overdue>& overdue) {
  std::string out;
  for (const Overdue o : overdue) out += (out.empty() ? "" : ", ") + std::string(enum_label(o));
  return out;
}

// The currencies of the applications, each once, as they first come: a
// certificate keeps the one it was issued in.
std::vector<std::string> calendar_currencies(const PeriodsView& view) {
  std::vector<std::string> out;
  for (const PeriodSummary& p : view.periods)
    if (std::find(out.begin(), out.end(), p.currency) == out.end()) out.push_back(p.currency);
  return out;
}

struct CalendarSums {
  Decimal applied, certified, paid, outstanding;
  std::vector<uint32_t> rows;  // the applications' rows (0-based) in this currency
};

// The sum of one column over some rows, each run of neighbouring rows as one
// range: "J3:J4,J6". The rows are named, not matched by their currency text,
// which a spreadsheet would compare without case and read as a pattern.
std::string summed_cells(const std::string& letter, const std::vector<uint32_t>& rows) {
  std::string out;
  for (size_t n = 0; n < rows.size();) {
    size_t end = n;
    while (end + 1 < rows.size() && rows[end + 1] == rows[end] + 1) ++end;
    out += (out.empty() ? "" : ",") + letter + std::to_string(rows[n] + 1);
    if (end > n) out += ":" + letter + std::to_string(rows[end] + 1);
    n = end + 1;
  }
  return "SUM(" + out + ")";
}

// In one currency, one "Total" row of sums, as always. In several, a
// "Currency" column and a total of each currency, so no amount of one is
// added to an amount of another.
lxw_error write_calendar_totals(SheetWriter& sheet, const WorkbookFormats& f, uint32_t row,
                                const std::vector<std::string>& currencies,
                                const std::map<std::string, CalendarSums>& sums) {
  const std::string last = std::to_string(row);  // the spreadsheet row of the last application
  for (const std::string& currency : currencies) {
    const CalendarSums& s = sums.at(currency);
    LXW_TRY(write_text_cell(sheet, row, 2, "Total"));
    if (currencies.size() > 1) {
      LXW_TRY(write_text_cell(sheet, row, kCurrency, currency));
    }
    const std::pair<uint16_t, const Decimal*> totals[] = {
        {kApplied, &s.applied}, {kCertified, &s.certified}, {kPaid, &s.paid}, {kOutstanding, &s.outstanding}};
    for (const auto& [col, sum] : totals) {
      const std::string letter = cell_ref(0, col).substr(0, 1);
      const std::string formula =
          currencies.size() > 1 ? summed_cells(letter, s.rows) : "SUM(" + letter + "3:" + letter + last + ")";
      LXW_TRY(write_formula_cell(sheet, row, col, formula, *sum, f.money_bold_format));
    }
    ++row;
  }
  return LXW_NO_ERROR;
}

lxw_error write_calendar(XlsxWorkbook& wb, const PeriodsView& view, std::string_view label) {
  const WorkbookFormats f = build_workbook_formats(wb);
  lxw_error e = LXW_NO_ERROR;
  lxw_worksheet* ws = add_worksheet(wb, "IPA-IPC calendar", e);
  if (!ws) return e;
  SheetWriter sheet;
  const std::vector<std::string> currencies = calendar_currencies(view);
  const bool mixed = currencies.size() > 1;
  std::string title_currency = currencies.empty() ? view.currency : currencies.front();
  for (size_t n = 1; n < currencies.size(); ++n) title_currency += ", " + currencies[n];
  std::vector<std::string> headings = {"IPC",           "Cut-off",   "Status",      "IPA due", "Submitted",
                                       "IPC due",       "Certified", "Payment due", "Paid on", "Applied (J)",
                                       "Certified (J)", "Paid",      "Outstanding", "Overdue"};
  if (mixed) headings.push_back("Currency");
  LXW_TRY(
      begin_sheet(ws, f, std::string(label) + " \u2014 IPA / IPC calendar (" + title_currency + ")", headings, sheet));
  std::map<std::string, CalendarSums> sums;
  uint32_t row = kFirstRow;
  for (const PeriodSummary& p : view.periods) {
    CalendarSums& sum = sums[p.currency];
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
      sum.outstanding += o;
    } else {
      LXW_TRY(write_number_cell(sheet, row, kOutstanding, Decimal(), f.money_format));
    }
    LXW_TRY(write_text_cell(sheet, row, 13, joined(p.overdue)));
    if (mixed) {
      LXW_TRY(write_text_cell(sheet, row, kCurrency, p.currency));
    }
    sum.applied += a;
    sum.certified += c;
    sum.paid += pd;
    sum.rows.push_back(row);
    ++row;
  }
  if (!view.periods.empty()) {
    LXW_TRY(write_calendar_totals(sheet, f, row, currencies, sums));
  }
  return apply_column_widths(std::move(sheet));
}

}  // namespace

Status write_calendar_workbook(const PeriodsView& view, std::string_view label, const std::filesystem::path& path) {
  return write_workbook_replacing(path, [&](XlsxWorkbook& wb) { return write_calendar(wb, view, label); });
}

}  // namespace corvane
