// Valuation of a bill of quantities, with no storage: item amounts with the
// roll-up of summary items, the bill sums, the contract totals and the BOQ IDs
// that several items share. Every amount is rounded to two places half away
// from zero at the item and then added, so summaries and totals are the sums
// of the figures the user sees.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "domain/boq/records.h"
#include "util/decimal.h"
#include "util/result.h"

namespace corvane {

// One item as the valuation sees it.
struct AmountLine {
  int32_t id = 0;
  std::optional<int32_t> parent_id;
  std::optional<int32_t> variation_id;
  Decimal qty;
  Decimal rate;
  bool is_summary = false;
};

// Item id to amount (two places); every line valued has an entry.
using ItemAmounts = std::unordered_map<int32_t, Decimal>;

// A summary is worth the sum of its children's rounded amounts (walked at most
// 31 levels down, so a cycle of parent links ends), any other line its own
// quantity times rate. Fails only when a figure leaves the decimal range.
Result<ItemAmounts> compute_item_amounts(const std::vector<AmountLine>& lines);
Decimal amount_of(const ItemAmounts& amounts, int32_t id);

// Quantity times rate rounded half away from zero to two places.
Result<Decimal> line_amount(const Decimal& qty, const Decimal& rate);

struct BillTally {
  int32_t items = 0;  // summary items included
  Decimal amount;     // non-summary items only, so nothing counts twice
};
using BillTallies = std::unordered_map<int32_t, BillTally>;

// `bill_ids[k]` is the bill of `lines[k]`.
Result<BillTallies> tally_bills(std::span<const int32_t> bill_ids, const std::vector<AmountLine>& lines,
                                const ItemAmounts& amounts);

// The contract totals. `baseline_original` is the contract baseline's sum
// when the project has one that counts; otherwise the original sum comes
// from the items that are neither summaries nor variations.
Result<BoqTotals> contract_totals(const std::vector<AmountLine>& lines,
                                  const std::optional<Decimal>& baseline_original);

// The rounded amounts of the items that are neither summaries nor variations,
// and of the variation items; `skip_original` leaves the first at zero
// without valuing its items.
struct ContractSums {
  Decimal original;
  Decimal variations;
};
Result<ContractSums> contract_sums(const std::vector<AmountLine>& lines, bool skip_original);
// The totals of those sums, with the baseline's sum in place of the original one.
Result<BoqTotals> contract_totals(const ContractSums& sums, const std::optional<Decimal>& baseline_original);

// The compared form of a BOQ ID: trimmed of Unicode white space and upper-cased
// by the full case mapping; empty for a blank one.
std::string compared_ref(std::string_view reference);

// Text of stored scaled integers, the same as format_decimal and format_money
// give for them but without going through 96-bit arithmetic, which a large
// view would feel: quantities, rates and percentages (x10,000) and cents.
std::string scaled_decimal_text(int64_t scaled);
std::string cents_text(int64_t cents);
// format_money of an amount, with the same shortcut when it fits.
std::string amount_text(const Decimal& amount);

// One item's id and BOQ ID as entered.
struct ItemRef {
  int32_t id = 0;
  std::string_view reference;
};

// BOQ IDs held by two or more of the items, with the ids in the items' order.
DuplicateRefs find_duplicate_refs(std::span<const ItemRef> items);

}  // namespace corvane
