// When the steps of a payment application fall due under the contract's
// terms, and which of them is overdue on a given day. Pure date arithmetic
// over a stored application.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/valuation/terms.h"
#include "domain/valuation/valuation.h"
#include "util/date.h"
#include "util/decimal.h"

namespace corvane {

struct DueDates {
  Date ipa_due;                 // the cut-off plus the IPA days
  std::optional<Date> ipc_due;  // the submission plus the IPC days
  std::optional<Date> pay_due;  // the certification plus the payment days
};

// A step not yet taken, or taken on a date that does not read, has no due
// date after it; an unreadable cut-off counts the IPA from `today` rather
// than failing the list.
DueDates due_dates(const PeriodRow& row, const Terms& terms, const Date& today);

// What is overdue on `today`: the IPA of a draft past its IPA date, the IPC of
// a submission past its IPC date, the payment of a certificate with money
// outstanding past its payment date. A past certificate never is.
std::vector<Overdue> overdue_of(const PeriodRow& row, const DueDates& due, const Decimal& outstanding,
                                const Date& today);

// Days from certification to payment, when both dates read.
std::optional<int32_t> days_to_pay(const PeriodRow& row);

}  // namespace corvane
