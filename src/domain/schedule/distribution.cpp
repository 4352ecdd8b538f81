/*
 * Spreads amounts over months and adds them up again. Percentages are taken as differences between
 * neighbouring points of a rounded cumulative curve, whether that curve comes from a named shape
 * or from cost by month, so rounding errors do not pile up. Distribution lines carrying such
 * percentages are then summed into planned value by month, and what lies beyond a displayed range
 * can be totalled separately.
 */
#include "domain/schedule/distribution.h"

#include <map>

#include "domain/schedule/month_keys.h"

namespace corvane {
namespace {

const Decimal kFullPercent(100);

// The cumulative share F(t) of a shape at the elapsed fraction t.
Decimal shape_share(std::string_view shape, const Decimal& t) {
  const Decimal one(1);
  // At a quarter of the time, front has reached 0.4375, back 0.0625, s 0.15625 and the even spread
  // 0.25.
  if (shape == "front") {
    const Decimal rest = one - t;
    return one - rest * rest;
  }
  if (shape == "back") return t * t;
  if (shape == "s") return Decimal(3) * t * t - Decimal(2) * t * t * t;
  return t;
}

}  // namespace

MonthPercentages shape_month_percentages(std::string_view shape, std::string_view first, std::string_view last) {
  const std::vector<std::string> months = month_range(first, last);
  MonthPercentages out;
  out.reserve(months.size());
  const Decimal n(static_cast<int64_t>(months.size()));
  Decimal previous;
  for (size_t k = 1; k <= months.size(); ++k) {
    Decimal cumulative = kFullPercent;
    // The last month skips the curve and keeps 100, which takes up the rounding. Three even months
    // have cumulative values 33.3333, 66.6667 and 100, giving shares of 33.3333, 33.3334 and
    // 33.3333.
    if (k < months.size()) {
      Decimal t = Decimal(static_cast<int64_t>(k)) / n;
      if (t < Decimal(0)) t = Decimal(0);
      if (t > Decimal(1)) t = Decimal(1);
      cumulative = (kFullPercent * shape_share(shape, t)).round_half_away(4);
    }
    out.emplace_back(months[k - 1], (cumulative - previous).normalize());
    previous = cumulative;
  }
  return out;
}

MonthPercentages cost_months_to_percentages(const MonthAmountList& costs) {
  Decimal total;
  for (const auto& [month, amount] : costs) total += amount;
  // Amounts that cancel out also total zero, and the division below needs a non-zero total.
  if (costs.empty() || total.is_zero()) return {};
  MonthPercentages out;
  out.reserve(costs.size());
  Decimal running;
  Decimal previous;
  for (const auto& [month, amount] : costs) {
    running += amount;
    const Decimal cumulative = ((running / total) * kFullPercent).round_half_away(4);
    out.emplace_back(month, (cumulative - previous).normalize());
    previous = cumulative;
  }
  return out;
}

MonthAmountList planned_value_by_month(const std::vector<DistributionLine>& lines) {
  std::map<std::string, Decimal> sums;
  for (const auto& line : lines) {
    // Shares stay unrounded here; rounding each one would let the cents drift across many lines.
    for (const auto& [month, pct] : line.months) sums[month] += line.amount * pct / kFullPercent;
  }
  MonthAmountList out;
  out.reserve(sums.size());
  for (auto& [month, sum] : sums) out.emplace_back(month, sum.round_half_away(2));
  return out;
}

std::optional<MonthsCut> planned_after(const MonthAmountList& planned, std::string_view last_shown) {
  std::optional<MonthsCut> cut;
  for (const auto& [month, amount] : planned) {
    if (month <= last_shown) continue;
    // The cut starts right after the last shown month even if that month has no planned value:
    // shown to 2030-01 with the next amount in 2030-04, it names 2030-02.
    if (!cut) cut = MonthsCut{next_month_key(last_shown), Decimal()};
    cut->left_out += amount;
  }
  return cut;
}

}  // namespace corvane
