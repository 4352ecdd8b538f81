// Cost control's arithmetic. Quotients keep the decimal's full precision and
// are rounded once, at the percentage or the amount they give.
#include "domain/control/figures.h"

#include <algorithm>
#include <utility>

#include "util/numbers.h"

namespace corvane {
namespace {

// Works out cost control figures as decimals first and turns them into text only in the row
// builders, so no sum is ever made from rounded text. Line figures feed the total, which adds the
// amounts and then derives margins and percentages again. Commitments are shared out through a
// vector of flags owned by the caller: each line claims its matches in turn, and what is left
// unflagged is summed at the end.
Decimal round_2dp(const Decimal& d) { return d.round_half_away(2); }

// part ÷ whole × 100 to 2 places; 0 when the whole rounds to zero.
Decimal share_percent(const Decimal& part, const Decimal& whole) {
  // The rounded whole is tested, not the exact one: 0.004 counts as zero and gives 0 percent,
  // which also keeps the division below away from a zero divisor.
  if (round_2dp(whole).is_zero()) return Decimal();
  return round_2dp(part / whole * Decimal(100));
}

Decimal not_below_zero(const Decimal& d) { return d.signum() < 0 ? Decimal() : d; }

std::string money(const Decimal& d) { return format_money_rounded(d); }

}  // namespace

// The sign is dropped after rounding, because a value such as -0.004 only becomes zero there and
// would otherwise keep its minus.
std::string percent_text(const Decimal& pct) { return format_decimal(round_2dp(pct).without_negative_zero()); }

CvrFigures cvr_row_figures(const Decimal& value, const Decimal& cost, const std::optional<Decimal>& budget,
                           const Decimal& final_value) {
  CvrFigures f;
  f.budget = budget;
  f.value = value;
  f.cost = cost;
  f.final_value = final_value;
  f.margin = value - cost;
  f.margin_pct = share_percent(f.margin, value);
  if (budget) {
    // A line that has overspent has nothing left to complete: budget 100 and cost 120 give 0 here
    // and a forecast cost of 120.
    f.cost_to_complete = not_below_zero(*budget - cost);
  } else if (!round_2dp(value).is_zero()) {
    // With value 400, cost 300 and final value 1000, the 600 still to earn costs 300 × 600 / 400 =
    // 450, so the forecast cost is 750 and the forecast margin 250, or 25 percent. When the value
    // rounds to zero there is no ratio, and the cost to complete stays 0.
    f.cost_to_complete = not_below_zero(round_2dp(cost * ((final_value - value) / value)));
  }
  f.forecast_cost = cost + f.cost_to_complete;
  f.forecast_margin = final_value - f.forecast_cost;
  f.forecast_margin_pct = share_percent(f.forecast_margin, final_value);
  return f;
}

CvrFigures cvr_total_figures(const std::vector<CvrFigures>& rows, const std::optional<Decimal>& value) {
  CvrFigures t;
  for (const auto& r : rows) {
    t.value += r.value;
    t.cost += r.cost;
    t.final_value += r.final_value;
    t.cost_to_complete += r.cost_to_complete;
    t.forecast_cost += r.forecast_cost;
    // The total has a budget as soon as one line has one; lines without a budget add nothing to
    // it, and if none has one it stays absent.
    if (r.budget) t.budget = t.budget.value_or(Decimal()) + *r.budget;
  }
  // This has to come before the margin, which is worked from it; the forecast figures do not use
  // it.
  if (value) t.value = *value;
  t.margin = t.value - t.cost;
  t.margin_pct = share_percent(t.margin, t.value);
  t.forecast_margin = t.final_value - t.forecast_cost;
  t.forecast_margin_pct = share_percent(t.forecast_margin, t.final_value);
  return t;
}

CvrRow build_cvr_row(std::optional<int32_t> bill_id, std::string label, const Decimal& applied, const CvrFigures& f) {
  CvrRow row;
  row.bill_id = bill_id;
  row.label = std::move(label);
  row.applied = money(applied);
  row.value = money(f.value);
  row.cost = money(f.cost);
  row.margin = money(f.margin);
  row.margin_pct = percent_text(f.margin_pct);
  if (f.budget) row.budget = money(*f.budget);
  row.final_value = money(f.final_value);
  row.cost_to_complete = money(f.cost_to_complete);
  row.forecast_cost = money(f.forecast_cost);
  row.forecast_margin = money(f.forecast_margin);
  row.forecast_margin_pct = percent_text(f.forecast_margin_pct);
  return row;
}

CostFigures cost_figures(const Decimal& budget, const Decimal& committed, const Decimal& actual) {
  // As the budget is one of the three, the variance is never positive: budget 100, committed 130
  // and actual 90 give a forecast of 130, a variance of -30 and 90 percent spent.
  CostFigures f{budget, committed, actual, std::max({budget, committed, actual}), Decimal(), Decimal()};
  f.variance = budget - f.forecast;
  f.spent_pct = share_percent(actual, budget);
  return f;
}

CostRow cost_row(std::string label, const CostFigures& f, bool with_budget) {
  CostRow row;
  row.label = std::move(label);
  row.committed = money(f.committed);
  row.actual = money(f.actual);
  row.forecast = money(f.forecast);
  if (with_budget) {
    row.budget = money(f.budget);
    row.variance = money(f.variance);
    row.spent_pct = percent_text(f.spent_pct);
  }
  return row;
}

Decimal claim_commitments(const std::vector<Commitment>& commitments, std::vector<bool>& claimed, const std::string& a,
                          const std::string& b) {
  Decimal sum;
  for (size_t i = 0; i < commitments.size(); ++i) {
    const auto& c = commitments[i];
    // The flags need one entry for each commitment, in the same order. An empty code is skipped so
    // that a line with an empty `a` or `b` does not collect the orders without a code; those stay
    // for the unclaimed total.
    if (claimed[i] || c.code.empty()) continue;
    if (c.code == a || c.code == b) {
      claimed[i] = true;
      sum += c.committed;
    }
  }
  return sum;
}

// Call this after the last line has claimed, or a commitment is counted here and again in its
// line.
Decimal unclaimed_commitments_total(const std::vector<Commitment>& commitments, const std::vector<bool>& claimed) {
  Decimal sum;
  for (size_t i = 0; i < commitments.size(); ++i) {
    if (!claimed[i]) sum += commitments[i].committed;
  }
  return sum;
}

}  // namespace corvane
