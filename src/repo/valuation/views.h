// The views of a project's payment applications answered from one load of
// its valuation inputs: the list with every application's summary, and any
// chosen application item by item and bill by bill. Every application is
// valued once, however many views are asked of the same load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

#include "domain/valuation/breakdown.h"
#include "domain/valuation/item_values.h"
#include "domain/valuation/ledger.h"
#include "domain/valuation/records.h"
#include "domain/valuation/valuation.h"
#include "util/date.h"

namespace corvane {

class ValuationViews {
 public:
  // Keeps a reference to `v`, which must outlive the views.
  explicit ValuationViews(const PreparedValuation& v);

  PeriodsView periods_view() const;
  // Where a live application of the load sits; nothing for any other id.
  std::optional<size_t> position_of(int32_t period_id) const;
  PeriodSummary summary(size_t k) const;
  // `issued`: the rows and bills the application was certified with; none:
  // its rows as today's BoQ values them.
  PeriodDetail detail(size_t k, const PeriodBreakdown* issued = nullptr) const;
  // What the window shows of application `k` after an edit of the items
  // `edited` (none for an edit of its header values).
  PeriodPatch patch(size_t k, const std::vector<int32_t>& edited) const;
  const PeriodLines& lines(size_t k) const { return lines_[k]; }

 private:
  // The values of application `current`'s items in `bills`, parallel to the
  // items; zero outside them. A bill's values need none of another bill.
  std::vector<ItemValue> values_in_bills(const ValuationPeriod& current,
                                         const std::unordered_set<int32_t>& bills) const;

  const ValuationInputs& in_;
  // One today for every view of the load, so every row is judged against the same date.
  Date today_;
  const std::vector<PeriodLines>& lines_;
};

}  // namespace corvane
