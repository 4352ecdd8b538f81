// The project-wide figures of a BoQ kept from one change to the next: every
// live item's amount with its place in the tree, the bill sums, the contract
// sums and the items that share each BOQ ID. A change to a few items' values
// (never to their place in the tree or in view order) is applied from those
// items and their ancestors only, so a cell edit costs the same on a bill of
// ten items and on a project of a hundred thousand; every figure stays what
// valuing the whole BoQ gives.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "domain/boq/records.h"
#include "domain/boq/totals.h"
#include "util/decimal.h"
#include "util/result.h"

namespace corvane {

// One live item of a live bill, given in view order.
struct FigureItem {
  AmountLine line;
  int32_t bill_id = 0;
  std::string reference;
};

// An item's values after a change that left its parent, bill, variation and
// place in view order as they were.
struct FigureChange {
  int32_t id = 0;
  Decimal qty;
  Decimal rate;
  bool is_summary = false;
  std::string reference;
};

class BoqFigures {
 public:
  // Values the items with the same functions a whole view is valued with;
  // fails as they do (an amount out of the decimal range).
  static Result<BoqFigures> value(const std::vector<FigureItem>& items);
  // The same from parallel lists: `bill_ids[k]` and `refs[k]` are those of
  // `lines[k]`. A whole view is valued this way, so its figures can be kept.
  static Result<BoqFigures> value(const std::vector<AmountLine>& lines, std::span<const int32_t> bill_ids,
                                  std::span<const ItemRef> refs);

  // Applies the changes and answers true; false when they cannot be applied
  // item by item (a tree deeper than the valuation walks or with a loop of
  // parent links, an id not valued here, a figure out of the decimal range).
  // After false the figures are unusable and must be valued afresh.
  bool apply(std::span<const FigureChange> changes);

  bool contains(int32_t id) const { return rank_of_.contains(id); }
  // The item's parent when both are valued here.
  std::optional<int32_t> valued_parent(int32_t id) const;
  // The item's place in view order; none for an item not valued here.
  std::optional<uint32_t> rank(int32_t id) const;
  Decimal amount(int32_t id) const;
  // The amount of the item at this place in view order.
  const Decimal& amount_at(uint32_t rank) const { return nodes_[rank].amount; }
  // The bill of an item valued here (0 for any other), and whether it is a variation item.
  int32_t bill_of(int32_t id) const;
  bool is_variation(int32_t id) const;

  const BillTallies& tallies() const { return tallies_; }
  // Items neither summaries nor variations, and variation items.
  const ContractSums& contract_sums() const { return sums_; }
  DuplicateRefs duplicates() const;

 private:
  static constexpr uint32_t kNone = UINT32_MAX;

  struct Node {
    int32_t id = 0;
    int32_t bill_id = 0;
    uint32_t parent = kNone;  // rank of the parent
    int32_t depth = 0;        // levels below its top-level item
    bool is_summary = false;
    bool variation = false;
    Decimal amount{};
    std::string ref_key;  // compared BOQ ID; empty for a blank one
  };

  void link_tree();
  bool regroup(uint32_t rank, std::string key);
  bool recompute(std::span<const FigureChange> changes);

  std::vector<Node> nodes_;
  std::unordered_map<int32_t, uint32_t> rank_of_;
  std::vector<uint32_t> child_offsets_;  // children of rank k: [child_offsets_[k], child_offsets_[k + 1])
  std::vector<uint32_t> children_;
  BillTallies tallies_;
  ContractSums sums_;
  std::unordered_map<std::string, std::vector<uint32_t>> groups_;  // compared BOQ ID to ranks, ascending
  std::set<std::string> shared_;                                   // those held by two or more items
  // Whether every summary is worth the plain sum of its children, which
  // holds unless the tree is deeper than the valuation walks or loops.
  bool plain_tree_ = true;
};

}  // namespace corvane
