/*
 * Turns planned gross amounts per month into forecast lines in one forward pass. Each month gives
 * up retention and advance recovery, and what is left plus VAT is booked in a map under the month
 * it falls due, where this or a later turn of the loop collects it as receipts. The retained and
 * recovered totals carry from month to month, so the months have to be walked in ascending order.
 */
#include "domain/schedule/cashflow.h"

#include <algorithm>
#include <map>
#include <optional>

#include "domain/schedule/month_keys.h"

namespace corvane {
namespace {

Decimal rounded_percent_of(const Decimal& amount, const Decimal& pct) {
  return (amount * pct / Decimal(100)).round_half_away(2);
}

std::string step_months(std::string month, uint32_t n) {
  for (uint32_t i = 0; i < n && !month.empty(); ++i) month = next_month_key(month);
  return month;
}

}  // namespace

uint32_t lag_months_from_pay_days(int64_t pay_days) {
  // Adding 15 before the whole division rounds to the nearest month: 14 days give 29 / 30 = 0, 15
  // give 1 and 45 give 2.
  return static_cast<uint32_t>((std::max<int64_t>(pay_days, 0) + 15) / 30);
}

std::vector<CashFlowLine> forecast_cash_flow(const MonthAmountList& planned, const CashFlowTerms& terms) {
  if (planned.empty()) return {};
  // The range runs on past the last planned month so that the final payments get a line too. If a
  // step finds no next month the key is empty, and so is the forecast.
  const std::string last = step_months(planned.back().first, terms.lag_months);
  const std::vector<std::string> months = month_range(planned.front().first, last);

  std::optional<Decimal> cap;
  if (terms.retention_limit_pct > Decimal(0)) cap = rounded_percent_of(terms.contract, terms.retention_limit_pct);
  const Decimal advance_amount = rounded_percent_of(terms.contract, terms.advance_pct);
  const std::map<std::string, Decimal, std::less<>> gross_by_month(planned.begin(), planned.end());

  Decimal retained, recovered, cum_gross, cum_receipts;
  std::map<std::string, Decimal, std::less<>> due;
  std::vector<CashFlowLine> out;
  out.reserve(months.size());
  for (size_t i = 0; i < months.size(); ++i) {
    const std::string& month = months[i];
    CashFlowLine line;
    line.month = month;
    auto g = gross_by_month.find(month);
    line.gross = g == gross_by_month.end() ? Decimal() : g->second;

    line.retention = rounded_percent_of(line.gross, terms.retention_pct);
    // With a cap of 500 and 450 already retained, a month whose percentage gives 80 keeps back
    // only 50.
    if (cap) line.retention = std::min(line.retention, std::max(*cap - retained, Decimal()));
    retained += line.retention;

    line.recovery =
        std::min(rounded_percent_of(line.gross, terms.recovery_pct), std::max(advance_amount - recovered, Decimal()));
    recovered += line.recovery;

    line.net = line.gross - line.retention - line.recovery;
    line.vat = rounded_percent_of(line.net, terms.vat_pct);
    // This has to come before the lookup below: with a lag of 0 the month is paid in its own line.
    due[step_months(month, terms.lag_months)] += line.net + line.vat;

    line.advance = i == 0 ? advance_amount : Decimal();
    auto d = due.find(month);
    line.receipts = (d == due.end() ? Decimal() : d->second) + line.advance;
    cum_gross += line.gross;
    cum_receipts += line.receipts;
    line.cum_gross = cum_gross;
    line.cum_receipts = cum_receipts;
    out.push_back(std::move(line));
  }
  return out;
}

Decimal amount_at_month(const MonthAmountList& series, std::string_view month) {
  // The first hit from the back is the latest entry only because the series ascends.
  for (auto it = series.rbegin(); it != series.rend(); ++it) {
    if (it->first <= month) return it->second;
  }
  return Decimal();
}

}  // namespace corvane
