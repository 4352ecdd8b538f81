#include "domain/schedule/earned_value.h"

#include <algorithm>
#include <map>

#include "domain/schedule/cashflow.h"
#include "domain/schedule/month_keys.h"

namespace corvane {
namespace {

// num ÷ den rounded to `places`; 0 when den rounded to `guard` places is zero,
// so no figure ever fails to compute.
Decimal guarded_ratio(const Decimal& num, const Decimal& den, int guard, int places) {
  if (den.round_half_away(guard).is_zero()) return Decimal();
  auto q = num.checked_div(den);
  return q ? q->round_half_away(places) : Decimal();
}

void widen(const MonthAmountList& series, std::string& first, std::string& last, bool& any) {
  for (const auto& [month, amount] : series) {
    if (!any || month < first) first = month;
    if (!any || month > last) last = month;
    any = true;
  }
}

}  // namespace

std::vector<EvMonthFigures> earned_value_months(const MonthAmountList& planned, const MonthAmountList& certified,
                                                const MonthAmountList& actual_cost, const MonthAmountList& paid) {
  std::string first;
  std::string last;
  bool any = false;
  for (const auto* series : {&planned, &certified, &actual_cost, &paid}) widen(*series, first, last, any);
  if (!any) return {};

  std::map<std::string, Decimal, std::less<>> planned_of(planned.begin(), planned.end());
  std::vector<EvMonthFigures> out;
  const std::vector<std::string> months = month_range(first, last);
  out.reserve(months.size());
  Decimal cumulative;
  for (const auto& m : months) {
    if (auto it = planned_of.find(m); it != planned_of.end()) cumulative += it->second;
    EvMonthFigures f;
    f.month = m;
    f.pv = cumulative.round_half_away(2);
    f.ev = amount_at_month(certified, m);
    f.ac = amount_at_month(actual_cost, m);
    f.paid = amount_at_month(paid, m);
    f.spi = guarded_ratio(f.ev, cumulative, 2, 4);
    f.cpi = guarded_ratio(f.ev, f.ac, 2, 4);
    out.push_back(std::move(f));
  }
  return out;
}

EvForecast earned_value_forecast(const Decimal& bac, const EvMonthFigures* at) {
  EvForecast f{bac, bac, Decimal(), Decimal()};
  if (!at) return f;
  if (!at->cpi.is_zero()) {
    auto eac = bac.checked_div(at->cpi);
    if (eac) f.eac = eac->round_half_away(2);
  } else if (!at->ac.round_half_away(2).is_zero()) {
    // Cost spent and nothing (at 4 places) earned: the work left still costs
    // its budget on top of what is spent, so the forecast never hides the
    // spending behind the budget.
    f.eac = (at->ac + (bac - at->ev)).round_half_away(2);
  }
  f.tcpi = guarded_ratio(bac - at->ev, bac - at->ac, 2, 4);
  f.vac = (bac - f.eac).round_half_away(2);
  return f;
}

const EvMonthFigures* earned_value_at_month(const std::vector<EvMonthFigures>& months, const std::string& current) {
  if (months.empty()) return nullptr;
  for (auto it = months.rbegin(); it != months.rend(); ++it) {
    if (it->month <= current) return &*it;
  }
  return &months.back();
}

}  // namespace corvane
