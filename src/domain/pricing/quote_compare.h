// The comparison of a quotation package: each line's lowest rate, each
// supplier's quoted total, the unpriced lines plugged at their highest rate,
// the total after the supplier's discount, and the lowest supplier.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "util/decimal.h"

namespace corvane {

struct SupplierTotals {
  Decimal quoted, plugged, normalised;
  int32_t plugs = 0;
};

struct QuoteComparison {
  std::optional<size_t> lowest;              // supplier position
  std::vector<SupplierTotals> suppliers;     // supplier order
  std::vector<std::optional<size_t>> lines;  // lowest-rate position per line
};

// quantities: one per line; rates: per line, one optional rate per supplier
// position (a short or missing list counts as unpriced); discounts: percent,
// one per supplier. Each product is rounded to 2 places before it is summed.
// Throws DecimalError only beyond the decimal range.
QuoteComparison compare_quotes(const std::vector<Decimal>& quantities,
                               const std::vector<std::vector<std::optional<Decimal>>>& rates,
                               const std::vector<Decimal>& discounts);

}  // namespace corvane
