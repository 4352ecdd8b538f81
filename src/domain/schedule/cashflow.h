// The cash-flow forecast: planned gross by month through retention (up to a
// cap), advance and its recovery, VAT and the payment lag. Pure: no storage.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "domain/schedule/distribution.h"
#include "util/decimal.h"

namespace corvane {

struct CashFlowTerms {
  Decimal contract;
  Decimal retention_pct;
  Decimal retention_limit_pct;  // zero or below: no cap
  Decimal advance_pct;
  Decimal recovery_pct;
  Decimal vat_pct;
  uint32_t lag_months = 0;
};

struct CashFlowLine {
  std::string month;
  Decimal gross, retention, recovery, net, vat, advance, receipts, cum_gross, cum_receipts;
};

// Payment days to whole months, a half month rounding up; negative days are 0.
uint32_t lag_months_from_pay_days(int64_t pay_days);

// One line per month from the first planned month to the last plus the lag,
// at most 600. `planned` ascends by month key, each month once.
std::vector<CashFlowLine> forecast_cash_flow(const MonthAmountList& planned, const CashFlowTerms& terms);

// A cumulative series read at a month: its last entry not after `month`, or 0.
Decimal amount_at_month(const MonthAmountList& series, std::string_view month);

}  // namespace corvane
