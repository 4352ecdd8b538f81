/*
 * Builds a demo project's quantity edits by multiplying stored quantities by a fraction of
 * progress. Rows first become id and quantity pairs, which the period edits scale, while
 * certificate lines are scaled directly.
 */
#include "domain/files/demo.h"

#include <algorithm>

#include "util/numbers.h"

namespace corvane {

namespace {

Decimal number_or_zero(const std::string& text) {
  auto v = parse_number_input(text, "Quantity");
  return v.ok() ? v.value() : Decimal();
}

}  // namespace

// Going by way of the first of the month avoids day overflow: 31 January with k = 1 becomes 1
// March, less a day, the end of February.
Date demo_month_end(const Date& d, int k) { return d.month_start().add_months(k + 1).add_days(-1); }

std::string demo_qty_text(const Decimal& v) {
  return v.round_half_even(2).normalize().without_negative_zero().to_string();
}

Decimal demo_progress_fraction(int period, int months) {
  // Periods count from 0 and months must not be 0. Period 0 of 4 gives t = 0.25, then 0.1875 −
  // 0.03125 = 0.15625, returned as 0.156.
  const Decimal t = Decimal(period + 1) / Decimal(months);
  const Decimal s = Decimal(3) * t * t - Decimal(2) * t * t * t;
  return std::clamp(s, Decimal(0), Decimal(1)).round_half_even(3);
}

std::vector<DemoItem> demo_measurable_items(const std::vector<ItemRow>& items) {
  std::vector<DemoItem> out;
  for (const ItemRow& i : items) {
    if (i.is_summary || i.reference.find(".PS") != std::string::npos) continue;
    out.emplace_back(i.id, number_or_zero(i.qty));
  }
  return out;
}

std::vector<QtyEdit> demo_period_qty_edits(const std::vector<DemoItem>& items, int period, int periods, Which side,
                                           const Decimal& fraction, const Decimal& factor) {
  std::vector<QtyEdit> out;
  const bool early = period + 1 < periods / 2;
  for (size_t b = 0; b < items.size(); ++b) {
    // With period 0 of 4, positions 0, 4 and 8 are left out.
    if (early && (period + static_cast<int>(b)) % 4 == 0) continue;
    out.push_back(
        QtyEdit{items[b].first, side, demo_qty_text(items[b].second * fraction * factor), std::nullopt, std::nullopt});
  }
  return out;
}

std::vector<ScQtyEdit> demo_scaled_qty_edits(const std::vector<ScCertLine>& lines, const Decimal& fraction) {
  std::vector<ScQtyEdit> out;
  out.reserve(lines.size());
  for (const ScCertLine& l : lines)
    out.push_back(ScQtyEdit{l.line_id, demo_qty_text(number_or_zero(l.line_qty) * fraction), std::nullopt});
  return out;
}

}  // namespace corvane
