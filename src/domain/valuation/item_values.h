// The value of each item of one payment application, on the applied and the
// certified side: quantity to date times rate, rounded to cents, and for a
// summary item the sum of its children's rounded values. Pure arithmetic over
// what the loader has read.
#pragma once

#include <vector>

#include "domain/valuation/valuation.h"
#include "util/decimal.h"

namespace corvane {

struct ItemValue {
  Decimal applied, certified;
};

// Summary items more than this many levels below the item being valued are
// valued on their own quantity, which also ends a loop in the parent links.
inline constexpr int kMaxSummaryDepth = 31;

// One value per item, parallel to `items`. A summary without children is
// worth 0; an item whose parent is not among the items counts under no
// summary.
std::vector<ItemValue> item_values(const ItemList& items, const ValuationPeriod& period);

// Which items hang under which (positions in `items`), made once for a load
// and used for any number of its applications.
struct ItemChildren {
  explicit ItemChildren(const ItemList& items);
  std::vector<std::vector<size_t>> of;
  bool operator==(const ItemChildren&) const = default;
};

// The values of the items at `positions` alone (parallel to it): a
// summary's children are valued as far as it needs, the rest of the BoQ not
// at all. With `todays_rates`, at today's rates even where the application
// holds those it was certified at, as reopening it would value them.
std::vector<ItemValue> item_values_at(const ItemList& items, const ItemChildren& children,
                                      const ValuationPeriod& period, const std::vector<size_t>& positions,
                                      bool todays_rates = false);

}  // namespace corvane
