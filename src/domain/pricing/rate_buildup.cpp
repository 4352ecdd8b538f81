/*
 * Prices one unit of an item: each line's quantity per unit becomes a rounded cost, the costs are
 * summed by kind, and the markup is taken on their total.
 */
#include "domain/pricing/rate_buildup.h"

namespace corvane {

Decimal line_per_unit(const LineFigures& line) {
  // Without a productivity the quantity is already per unit and is used unrounded.
  if (!line.productivity) return line.qty;
  // A productivity of zero yields nothing rather than a division by zero.
  if (line.productivity->is_zero()) return Decimal(0);
  // Quantity 1 at productivity 3 gives 0.3333; at a rate of 30 without waste the line then costs
  // 10.00.
  return (line.qty / *line.productivity).round_half_away(4);
}

Decimal line_cost(const LineFigures& line) {
  const Decimal factor = Decimal(1) + line.waste_pct.value_or(Decimal(0)) / Decimal(100);
  return (line_per_unit(line) * line.rate * factor).round_half_away(2);
}

RateBuildUp build_up_rate(const std::vector<LineFigures>& lines, const Decimal& markup_pct) {
  RateBuildUp b;
  for (const LineFigures& line : lines) {
    Decimal* sum = line.kind == "labour"        ? &b.labour
                   : line.kind == "plant"       ? &b.plant
                   : line.kind == "material"    ? &b.material
                   : line.kind == "subcontract" ? &b.subcontract
                                                : nullptr;
    // A line of a kind outside the four is left out of the rate altogether.
    if (sum) *sum += line_cost(line);
  }
  b.direct = b.labour + b.plant + b.material + b.subcontract;
  b.markup = (b.direct * markup_pct / Decimal(100)).round_half_away(2);
  b.rate = b.direct + b.markup;
  return b;
}

}  // namespace corvane
