// The breakdown of one application as its detail shows it: a row for every
// item with its quantities and values on both sides, and the totals of every
// bill. The views make it from today's BoQ for an application that is still
// open; certifying an application stores it as made at that moment.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "domain/valuation/item_values.h"
#include "domain/valuation/records.h"
#include "domain/valuation/valuation.h"

namespace corvane {

struct PeriodBreakdown {
  std::vector<PeriodItem> items;  // BoQ order
  std::vector<PeriodBill> bills;  // bill order
};

// The breakdowns of the last few issued certificates shown, as read from
// storage, by application id: readers of the same state share them, each
// copying what it shows, so they are guarded by a lock of their own. A
// large certificate's rows take megabytes; only the latest few are kept.
class IssuedBreakdowns {
 public:
  static constexpr size_t kKept = 2;

  std::shared_ptr<const PeriodBreakdown> find(int32_t period_id) const {
    std::lock_guard lock(mu_);
    for (const auto& [id, b] : kept_)
      if (id == period_id) return b;
    return nullptr;
  }
  void keep(int32_t period_id, std::shared_ptr<const PeriodBreakdown> b) const {
    std::lock_guard lock(mu_);
    if (kept_.size() >= kKept) kept_.erase(kept_.begin());
    kept_.emplace_back(period_id, std::move(b));
  }

 private:
  mutable std::mutex mu_;
  mutable std::vector<std::pair<int32_t, std::shared_ptr<const PeriodBreakdown>>> kept_;
};

// An application's item as the detail shows it, with its values on both sides.
PeriodItem period_item(const ValuationItem& i, const ValuationPeriod& current, const ValuationPeriod* previous,
                       const Decimal& applied_value, const Decimal& certified_value);

// The totals of the bills `only` names, or of every bill without it, from the
// items' values (parallel to `items`) in one application. Summary items add
// nothing: they would count their children twice.
std::vector<PeriodBill> bill_totals(const ItemList& items, const std::vector<BillHead>& bills,
                                    const std::vector<ItemValue>& values, const std::unordered_set<int32_t>* only);

// Every row and every bill of application `current`, after `previous` (none
// for the first application).
PeriodBreakdown period_breakdown(const ItemList& items, const std::vector<BillHead>& bills,
                                 const ValuationPeriod& current, const ValuationPeriod* previous);

// "1 Substructure": a bill as an application names it, so that a report
// showing a certificate's figures beside today's bills names them as the
// certificate does (as it was issued), and a bill the application does not
// hold as the BoQ names it now.
class BillLabels {
 public:
  explicit BillLabels(const std::vector<PeriodBill>& shown);
  std::string operator()(int32_t bill_id, const std::string& no, const std::string& name) const;

 private:
  std::unordered_map<int32_t, std::string> labels_;
};

}  // namespace corvane
