// A summary item is valued through its children, which may be summaries in
// turn, so the walk goes down the tree from each item. Each value is rounded
// where it is made, so a summary shows the sum of the figures its children
// show.
#include "domain/valuation/item_values.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace corvane {
namespace {

class ItemValuer {
 public:
  ItemValuer(const std::vector<ValuationItem>& items, const ValuationPeriod& period) : items_(items), period_(period) {
    for (size_t n = 0; n < items.size(); ++n) {
      position_.emplace(items[n].id, n);
      if (items[n].parent_id) children_[*items[n].parent_id].push_back(items[n].id);
    }
  }

  Decimal value(int32_t item_id, Which which, int depth) const {
    auto at = position_.find(item_id);
    if (at == position_.end()) return Decimal();
    const ValuationItem& item = items_[at->second];
    if (item.is_summary && depth <= kMaxSummaryDepth) {
      Decimal sum;
      if (auto kids = children_.find(item_id); kids != children_.end()) {
        for (int32_t child : kids->second) sum += value(child, which, depth + 1);
      }
      return round2(sum);
    }
    return round2(quantity_on(period_, item_id, which) * item.rate);
  }

 private:
  const std::vector<ValuationItem>& items_;
  const ValuationPeriod& period_;
  std::unordered_map<int32_t, size_t> position_;
  std::unordered_map<int32_t, std::vector<int32_t>> children_;
};

}  // namespace

std::vector<ItemValue> item_values(const std::vector<ValuationItem>& items, const ValuationPeriod& period) {
  const ItemValuer valuer(items, period);
  std::vector<ItemValue> out;
  out.reserve(items.size());
  for (const auto& item : items)
    out.push_back({valuer.value(item.id, Which::Applied, 0), valuer.value(item.id, Which::Certified, 0)});
  return out;
}

}  // namespace corvane
