// The certificate lines of every application of a project, each application
// valued once on each side: the cost grows with the quantity rows and the
// applications, never with their product with the whole BoQ. The items are
// found by id through a book built once per valuation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "domain/valuation/valuation.h"

namespace corvane {

// The live items of a valuation, found by id.
class ValuationBook {
 public:
  // `gone`: items no longer live that a certificate counted at its stored rate.
  explicit ValuationBook(const std::vector<ValuationItem>& items, const std::vector<ValuationItem>& gone = {});
  const LineItem* find(int32_t id) const;

 private:
  std::vector<LineItem> items_;
  std::unordered_map<int32_t, size_t> at_;
};

// Lines of one application on both sides.
struct PeriodLines {
  LineAmounts applied, certified;
};

// All twelve lines of every application, parallel to `periods`.
std::vector<PeriodLines> all_certificate_lines(const ValuationBook& book, const std::vector<ValuationPeriod>& periods,
                                               const Rates& rates, const Decimal& original_sum);

}  // namespace corvane
