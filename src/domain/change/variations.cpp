/*
 * Reads line texts into decimals, then values each line as a signed quantity times an effective
 * rate and totals the products. A mode other than "omit" or "rate" is valued as added work.
 */
#include "domain/change/variations.h"

#include "util/numbers.h"

namespace corvane {
namespace {

Decimal read_or_zero(const std::string& text) {
  auto v = parse_number_input(text, "");
  return v.ok() ? v.value() : Decimal();
}

}  // namespace

VoLineValue vo_line_value(const VoLineRow& line) {
  VoLineValue v{line.mode, read_or_zero(line.qty), read_or_zero(line.rate), std::nullopt};
  if (line.original_rate) {
    auto r = parse_number_input(*line.original_rate, "");
    // Left empty on failure rather than 0, so an omission falls back to its own rate instead of
    // being valued at nothing.
    if (r.ok()) v.item_rate = r.value();
  }
  return v;
}

std::vector<VoLineValue> vo_line_values(const std::vector<VoLineRow>& lines) {
  std::vector<VoLineValue> out;
  out.reserve(lines.size());
  for (const auto& l : lines) out.push_back(vo_line_value(l));
  return out;
}

// Quantities 5 and -5 both omit as -5.
Decimal signed_line_qty(const VoLineValue& v) { return v.mode == "omit" ? -v.qty.abs() : v.qty; }

Decimal effective_line_rate(const VoLineValue& v) {
  // Quantity 10 at new rate 12 against item rate 9 is worth 10 × 3 = 30.
  if (v.mode == "rate") return v.item_rate ? v.rate - *v.item_rate : v.rate;
  if (v.mode == "omit") return v.item_rate.value_or(v.rate);
  return v.rate;
}

std::optional<Decimal> value_vo_lines(const std::vector<VoLineValue>& lines) {
  Decimal total;
  for (const auto& l : lines) {
    const auto product = signed_line_qty(l).checked_mul(effective_line_rate(l));
    if (!product) return std::nullopt;
    // Two lines of 0.005 add up to 0.02 here; rounding only their sum would give 0.01.
    const auto sum = total.checked_add(product->round_half_away(2));
    if (!sum) return std::nullopt;
    total = *sum;
  }
  return total.round_half_away(2);
}

}  // namespace corvane
