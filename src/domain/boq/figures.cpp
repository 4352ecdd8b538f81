// The kept figures of a BoQ and their update from the changed items.
#include "domain/boq/figures.h"

#include <algorithm>

namespace corvane {
namespace {

// compute_item_amounts walks into summaries down to this depth; in a tree no
// deeper, every summary is worth the plain sum of its children's amounts.
constexpr int32_t kPlainDepth = 31;

}  // namespace

Result<BoqFigures> BoqFigures::value(const std::vector<FigureItem>& items) {
  std::vector<AmountLine> lines;
  std::vector<int32_t> bill_ids;
  std::vector<ItemRef> refs;
  lines.reserve(items.size());
  bill_ids.reserve(items.size());
  refs.reserve(items.size());
  for (const auto& item : items) {
    lines.push_back(item.line);
    bill_ids.push_back(item.bill_id);
    refs.push_back({item.line.id, item.reference});
  }
  return value(lines, bill_ids, refs);
}

Result<BoqFigures> BoqFigures::value(const std::vector<AmountLine>& lines, std::span<const int32_t> bill_ids,
                                     std::span<const ItemRef> refs) {
  BoqFigures f;
  const size_t n = std::min({lines.size(), bill_ids.size(), refs.size()});
  f.nodes_.reserve(n);
  f.rank_of_.reserve(n);
  for (size_t k = 0; k < n; ++k) {
    const AmountLine& line = lines[k];
    f.rank_of_.emplace(line.id, static_cast<uint32_t>(k));
    f.nodes_.push_back({.id = line.id,
                        .bill_id = bill_ids[k],
                        .is_summary = line.is_summary,
                        .variation = line.variation_id.has_value(),
                        .ref_key = compared_ref(refs[k].reference)});
  }
  // The amounts, bill sums and contract sums come from the functions that
  // value a whole view, so both start from the same figures.
  CVZ_TRY_ASSIGN(const ItemAmounts amounts, compute_item_amounts(lines));
  CVZ_TRY_ASSIGN(f.tallies_, tally_bills(bill_ids, lines, amounts));
  CVZ_TRY_ASSIGN(f.sums_, corvane::contract_sums(lines, false));
  for (auto& node : f.nodes_) node.amount = amount_of(amounts, node.id);

  f.child_offsets_.assign(n + 1, 0);
  for (size_t k = 0; k < n; ++k) {
    const auto& parent = lines[k].parent_id;
    if (!parent) continue;
    auto it = f.rank_of_.find(*parent);
    if (it == f.rank_of_.end()) continue;  // a parent not valued here leaves the item top level
    f.nodes_[k].parent = it->second;
  }
  f.link_tree();

  f.groups_.reserve(n);
  for (uint32_t k = 0; k < f.nodes_.size(); ++k) {
    if (!f.nodes_[k].ref_key.empty()) f.groups_[f.nodes_[k].ref_key].push_back(k);
  }
  for (const auto& [key, ranks] : f.groups_) {
    if (ranks.size() >= 2) f.shared_.insert(key);
  }
  return f;
}

// Children lists in view order, and each item's depth; a loop of parent
// links or a tree deeper than the valuation walks turns item-by-item updates
// off.
void BoqFigures::link_tree() {
  const size_t n = nodes_.size();
  for (size_t k = 0; k < n; ++k) {
    if (nodes_[k].parent != kNone) ++child_offsets_[nodes_[k].parent + 1];
  }
  for (size_t k = 0; k < n; ++k) child_offsets_[k + 1] += child_offsets_[k];
  children_.resize(child_offsets_[n]);
  std::vector<uint32_t> fill(child_offsets_.begin(), child_offsets_.end() - 1);
  for (uint32_t k = 0; k < n; ++k) {
    if (nodes_[k].parent != kNone) children_[fill[nodes_[k].parent]++] = k;
  }

  // 0 unknown, 1 on the walk in progress, 2 known.
  std::vector<char> state(n, 0);
  std::vector<uint32_t> path;
  for (uint32_t k = 0; k < n && plain_tree_; ++k) {
    uint32_t at = k;
    path.clear();
    while (at != kNone && state[at] == 0) {
      state[at] = 1;
      path.push_back(at);
      at = nodes_[at].parent;
    }
    if (at != kNone && state[at] == 1) {
      plain_tree_ = false;  // the walk came back to itself
      break;
    }
    int32_t depth = at == kNone ? -1 : nodes_[at].depth;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
      nodes_[*it].depth = ++depth;
      state[*it] = 2;
    }
    if (depth > kPlainDepth) plain_tree_ = false;
  }
}

std::optional<int32_t> BoqFigures::valued_parent(int32_t id) const {
  auto it = rank_of_.find(id);
  if (it == rank_of_.end() || nodes_[it->second].parent == kNone) return std::nullopt;
  return nodes_[nodes_[it->second].parent].id;
}

std::optional<uint32_t> BoqFigures::rank(int32_t id) const {
  auto it = rank_of_.find(id);
  if (it == rank_of_.end()) return std::nullopt;
  return it->second;
}

Decimal BoqFigures::amount(int32_t id) const {
  auto it = rank_of_.find(id);
  return it == rank_of_.end() ? Decimal() : nodes_[it->second].amount;
}

int32_t BoqFigures::bill_of(int32_t id) const {
  auto it = rank_of_.find(id);
  return it == rank_of_.end() ? 0 : nodes_[it->second].bill_id;
}

bool BoqFigures::is_variation(int32_t id) const {
  auto it = rank_of_.find(id);
  return it != rank_of_.end() && nodes_[it->second].variation;
}

DuplicateRefs BoqFigures::duplicates() const {
  DuplicateRefs out;
  for (const auto& key : shared_) {
    auto& ids = out[key];
    for (uint32_t rank : groups_.at(key)) ids.push_back(nodes_[rank].id);
  }
  return out;
}

bool BoqFigures::apply(std::span<const FigureChange> changes) {
  if (!plain_tree_) return false;
  for (const auto& change : changes) {
    if (!rank_of_.contains(change.id)) return false;
  }
  if (!recompute(changes)) return false;
  for (const auto& change : changes) {
    if (!regroup(rank_of_.at(change.id), compared_ref(change.reference))) return false;
  }
  return true;
}

// Values the changed items, then their ancestors deepest first, each summary
// as the sum of its children; the bill and contract sums take the difference
// of every item whose amount or kind changed.
bool BoqFigures::recompute(std::span<const FigureChange> changes) {
  std::unordered_map<uint32_t, const FigureChange*> changed;
  for (const auto& change : changes) changed[rank_of_.at(change.id)] = &change;  // the last change of an item wins
  std::vector<uint32_t> order;
  std::unordered_map<uint32_t, char> listed;
  for (const auto& [rank, change] : changed) {
    for (uint32_t at = rank; at != kNone && listed.emplace(at, 1).second; at = nodes_[at].parent) order.push_back(at);
  }
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    return nodes_[a].depth != nodes_[b].depth ? nodes_[a].depth > nodes_[b].depth : a < b;
  });

  for (uint32_t at : order) {
    Node& node = nodes_[at];
    auto change = changed.find(at);
    const bool was_summary = node.is_summary;
    const Decimal was = node.amount;
    if (change != changed.end()) node.is_summary = change->second->is_summary;
    if (node.is_summary) {
      Decimal sum;
      for (uint32_t c = child_offsets_[at]; c < child_offsets_[at + 1]; ++c) {
        auto next = sum.checked_add(nodes_[children_[c]].amount);
        if (!next) return false;
        sum = *next;
      }
      node.amount = sum.round_half_away(2);
    } else if (change != changed.end()) {
      auto product = change->second->qty.checked_mul(change->second->rate);
      if (!product) return false;
      node.amount = product->round_half_away(2);
    }
    // A summary counts in no sum; an item's own amount counts once.
    auto adjust = [&](Decimal& total) {
      auto next = was_summary ? std::optional<Decimal>(total) : total.checked_sub(was);
      if (next && !node.is_summary) next = next->checked_add(node.amount);
      if (!next) return false;
      total = *next;
      return true;
    };
    if (!adjust(tallies_[node.bill_id].amount)) return false;
    if (!adjust(node.variation ? sums_.variations : sums_.original)) return false;
  }
  return true;
}

bool BoqFigures::regroup(uint32_t rank, std::string key) {
  Node& node = nodes_[rank];
  if (key == node.ref_key) return true;
  if (!node.ref_key.empty()) {
    auto group = groups_.find(node.ref_key);
    if (group == groups_.end()) return false;
    auto& ranks = group->second;
    auto at = std::lower_bound(ranks.begin(), ranks.end(), rank);
    if (at == ranks.end() || *at != rank) return false;
    ranks.erase(at);
    if (ranks.size() < 2) shared_.erase(node.ref_key);
    if (ranks.empty()) groups_.erase(group);
  }
  node.ref_key = std::move(key);
  if (!node.ref_key.empty()) {
    auto& ranks = groups_[node.ref_key];
    ranks.insert(std::lower_bound(ranks.begin(), ranks.end(), rank), rank);
    if (ranks.size() >= 2) shared_.insert(node.ref_key);
  }
  return true;
}

}  // namespace corvane
