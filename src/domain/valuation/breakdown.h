// The breakdown of one application as its detail shows it: a row for every
// item with its quantities and values on both sides, and the totals of every
// bill. The views make it from today's BoQ for an application that is still
// open; certifying an application stores it as made at that moment.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "domain/valuation/item_values.h"
#include "domain/valuation/records.h"
#include "domain/valuation/valuation.h"

namespace corvane {

struct PeriodBreakdown {
  std::vector<PeriodItem> items;  // BoQ order
  std::vector<PeriodBill> bills;  // bill order
};

// An application's item as the detail shows it, with its values on both sides.
PeriodItem period_item(const ValuationItem& i, const ValuationPeriod& current, const ValuationPeriod* previous,
                       const Decimal& applied_value, const Decimal& certified_value);

// The totals of the bills `only` names, or of every bill without it, from the
// items' values (parallel to `items`) in one application. Summary items add
// nothing: they would count their children twice.
std::vector<PeriodBill> bill_totals(const std::vector<ValuationItem>& items, const std::vector<BillHead>& bills,
                                    const std::vector<ItemValue>& values, const std::unordered_set<int32_t>* only);

// Every row and every bill of application `current`, after `previous` (none
// for the first application).
PeriodBreakdown period_breakdown(const std::vector<ValuationItem>& items, const std::vector<BillHead>& bills,
                                 const ValuationPeriod& current, const ValuationPeriod* previous);

}  // namespace corvane
