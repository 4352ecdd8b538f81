// A summary item is valued through its children, which may be summaries in
// turn. Each value is rounded where it is made, so a summary shows the sum of
// the figures its children show. A summary's value depends on how deep below
// the item being valued it lies (see kMaxSummaryDepth), so values are kept by
// item and depth: each is worked out once, and a tree of d levels costs about
// d passes over its items, never a walk per item.
#include "domain/valuation/item_values.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace corvane {
namespace {

class ItemValuer {
 public:
  ItemValuer(const ItemList& items, const ItemChildren& children, const ValuationPeriod& period,
             bool todays_rates = false)
      : items_(items), period_(period), children_(children.of), todays_rates_(todays_rates) {}

  ItemValue value(size_t n, int depth) {
    const ValuationItem& item = items_[n];
    if (!item.is_summary || depth > kMaxSummaryDepth) return own(item);
    const uint64_t key = static_cast<uint64_t>(n) * (kMaxSummaryDepth + 1) + static_cast<uint64_t>(depth);
    if (auto known = memo_.find(key); known != memo_.end()) return known->second;
    ItemValue sum;
    for (size_t child : children_[n]) {
      const ItemValue v = value(child, depth + 1);
      sum.applied += v.applied;
      sum.certified += v.certified;
    }
    const ItemValue rounded{round2(sum.applied), round2(sum.certified)};
    memo_.emplace(key, rounded);
    return rounded;
  }

 private:
  ItemValue own(const ValuationItem& item) const {
    auto row = period_.quantities.find(item.id);
    if (row == period_.quantities.end()) return {};
    const LineItem line = line_item(item);
    return {round2(quantity_value(line, row->second, Which::Applied, todays_rates_)),
            round2(quantity_value(line, row->second, Which::Certified, todays_rates_))};
  }

  const ItemList& items_;
  const ValuationPeriod& period_;
  const std::vector<std::vector<size_t>>& children_;
  const bool todays_rates_;
  std::unordered_map<uint64_t, ItemValue> memo_;
};

}  // namespace

ItemChildren::ItemChildren(const ItemList& items) : of(items.size()) {
  std::unordered_map<int32_t, size_t> position;
  position.reserve(items.size());
  for (size_t n = 0; n < items.size(); ++n) position.emplace(items[n].id, n);
  for (size_t n = 0; n < items.size(); ++n) {
    if (!items[n].parent_id) continue;
    if (auto at = position.find(*items[n].parent_id); at != position.end()) of[at->second].push_back(n);
  }
}

std::vector<ItemValue> item_values(const ItemList& items, const ValuationPeriod& period) {
  const ItemChildren children(items);
  ItemValuer valuer(items, children, period);
  std::vector<ItemValue> out;
  out.reserve(items.size());
  for (size_t n = 0; n < items.size(); ++n) out.push_back(valuer.value(n, 0));
  return out;
}

std::vector<ItemValue> item_values_at(const ItemList& items, const ItemChildren& children,
                                      const ValuationPeriod& period, const std::vector<size_t>& positions,
                                      bool todays_rates) {
  ItemValuer valuer(items, children, period, todays_rates);
  std::vector<ItemValue> out;
  out.reserve(positions.size());
  for (const size_t n : positions) out.push_back(valuer.value(n, 0));
  return out;
}

}  // namespace corvane
