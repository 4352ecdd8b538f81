/*
 * Reads the stored texts of an application's steps as dates and tests the resulting due dates
 * against a given day. An absent text becomes an empty optional that the helpers pass on, so the
 * IPC and payment dates exist only after their step is recorded.
 */
#include "domain/valuation/due_dates.h"

namespace corvane {
namespace {

std::optional<Date> date_of(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return Date::parse_iso(*text);
}

std::optional<Date> days_after(const std::optional<Date>& from, int32_t days) {
  if (!from) return std::nullopt;
  return from->add_days(days);
}

}  // namespace

DueDates due_dates(const PeriodRow& row, const Terms& terms, const Date& today) {
  return {Date::parse_iso(row.cutoff).value_or(today).add_days(terms.ipa_days),
          days_after(date_of(row.submitted_at), terms.ipc_days), days_after(date_of(row.certified_at), terms.pay_days)};
}

std::vector<Overdue> overdue_of(const PeriodRow& row, const DueDates& due, const Decimal& outstanding,
                                const Date& today) {
  if (row.hist) return {};
  // Each status waits on a single step, so at most one entry comes back. The comparisons are
  // strict: a step due today is not yet overdue, one due yesterday is.
  switch (row.status) {
    case ApplicationStatus::Draft:
      if (due.ipa_due < today) return {Overdue::Ipa};
      break;
    case ApplicationStatus::Submitted:
      if (due.ipc_due && *due.ipc_due < today) return {Overdue::Ipc};
      break;
    case ApplicationStatus::Certified:
      if (outstanding > Decimal() && due.pay_due && *due.pay_due < today) return {Overdue::Payment};
      break;
    case ApplicationStatus::Paid: break;
  }
  return {};
}

std::optional<int32_t> days_to_pay(const PeriodRow& row) {
  const std::optional<Date> certified = date_of(row.certified_at);
  const std::optional<Date> paid = date_of(row.paid_at);
  if (!certified || !paid) return std::nullopt;
  return static_cast<int32_t>(days_between(*certified, *paid));
}

}  // namespace corvane
