// The build-up of an analysed rate from its resource lines: each line's
// quantity per unit of the item (rounded to 4 places where it was divided),
// its cost (rounded to cents), the costs summed by kind, and a markup on the
// direct cost. Rounding is half away from zero, only at those steps.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "util/decimal.h"

namespace corvane {

// A line as the computation takes it; kind as stored.
struct LineFigures {
  std::string kind;
  Decimal qty, rate;
  std::optional<Decimal> productivity, waste_pct;  // 2.5 for 2.5 %
};

struct RateBuildUp {
  Decimal labour, plant, material, subcontract, direct, markup, rate;
};

// The operators throw DecimalError on overflow; callers answer it as `invalid`.
Decimal line_per_unit(const LineFigures& line);
Decimal line_cost(const LineFigures& line);
// markup_pct: 15 for 15 %.
RateBuildUp build_up_rate(const std::vector<LineFigures>& lines, const Decimal& markup_pct);

}  // namespace corvane
