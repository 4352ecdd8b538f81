// Valuation of a bill of quantities: amounts, bill sums, totals and
// duplicate BOQ IDs, computed exactly with Decimal.
#include "domain/boq/totals.h"

#include <string_view>

#include "util/numbers.h"
#include "util/text.h"

namespace corvane {
namespace {

// The walk into a summary's children stops below this depth, so a cycle of
// parent links ends there with the summary valued on its own.
constexpr int kMaxSummaryDepth = 31;

CommandError amount_overflow() { return CommandError::invalid("An amount in this BoQ is too large to calculate."); }

// Lines as a tree: each line's children, in input order, as ranges of one
// flat array (no allocation per line).
struct ChildIndex {
  std::vector<uint32_t> offsets;  // children of line k: [offsets[k], offsets[k + 1])
  std::vector<uint32_t> children;

  explicit ChildIndex(const std::vector<AmountLine>& lines) {
    const size_t n = lines.size();
    std::unordered_map<int32_t, uint32_t> index;
    index.reserve(n);
    for (size_t k = 0; k < n; ++k) index.emplace(lines[k].id, static_cast<uint32_t>(k));
    std::vector<int64_t> parent_of(n, -1);
    offsets.assign(n + 1, 0);
    for (size_t k = 0; k < n; ++k) {
      if (!lines[k].parent_id) continue;
      auto it = index.find(*lines[k].parent_id);
      if (it == index.end()) continue;  // a parent outside the list is never valued
      parent_of[k] = it->second;
      ++offsets[it->second + 1];
    }
    for (size_t k = 0; k < n; ++k) offsets[k + 1] += offsets[k];
    children.resize(offsets[n]);
    std::vector<uint32_t> fill(offsets.begin(), offsets.end() - 1);
    for (size_t k = 0; k < n; ++k) {
      if (parent_of[k] >= 0) children[fill[static_cast<size_t>(parent_of[k])]++] = static_cast<uint32_t>(k);
    }
  }
};

struct Valuer {
  const std::vector<AmountLine>& lines;
  const ChildIndex& tree;
  std::vector<Decimal> memo;
  std::vector<char> known;
  bool overflow = false;

  Decimal value(uint32_t k, int depth) {
    if (known[k]) return memo[k];
    const AmountLine& line = lines[k];
    Decimal result;
    if (line.is_summary && depth <= kMaxSummaryDepth) {
      Decimal sum;
      for (uint32_t c = tree.offsets[k]; c < tree.offsets[k + 1]; ++c) {
        auto next = sum.checked_add(value(tree.children[c], depth + 1));
        if (!next) {
          overflow = true;
          break;
        }
        sum = *next;
      }
      result = sum.round_half_away(2);
    } else {
      auto product = line.qty.checked_mul(line.rate);
      if (!product)
        overflow = true;
      else
        result = product->round_half_away(2);
    }
    // A cycle may have remembered this line meanwhile; the outer value wins.
    memo[k] = result;
    known[k] = 1;
    return result;
  }
};

bool is_ascii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

Result<ItemAmounts> compute_item_amounts(const std::vector<AmountLine>& lines) {
  ChildIndex tree(lines);
  Valuer valuer{lines, tree, std::vector<Decimal>(lines.size()), std::vector<char>(lines.size(), 0)};
  for (uint32_t k = 0; k < lines.size(); ++k) valuer.value(k, 0);
  if (valuer.overflow) return amount_overflow();
  ItemAmounts amounts;
  amounts.reserve(lines.size());
  for (size_t k = 0; k < lines.size(); ++k) amounts.insert_or_assign(lines[k].id, valuer.memo[k]);
  return amounts;
}

Decimal amount_of(const ItemAmounts& amounts, int32_t id) {
  auto it = amounts.find(id);
  return it == amounts.end() ? Decimal() : it->second;
}

Result<Decimal> line_amount(const Decimal& qty, const Decimal& rate) {
  auto product = qty.checked_mul(rate);
  if (!product) return amount_overflow();
  return product->round_half_away(2);
}

Result<BillTallies> tally_bills(std::span<const int32_t> bill_ids, const std::vector<AmountLine>& lines,
                                const ItemAmounts& amounts) {
  BillTallies tallies;
  for (size_t k = 0; k < lines.size() && k < bill_ids.size(); ++k) {
    BillTally& t = tallies[bill_ids[k]];
    ++t.items;
    if (lines[k].is_summary) continue;
    auto sum = t.amount.checked_add(amount_of(amounts, lines[k].id));
    if (!sum) return amount_overflow();
    t.amount = *sum;
  }
  return tallies;
}

Result<ContractSums> contract_sums(const std::vector<AmountLine>& lines, bool skip_original) {
  ContractSums sums;
  for (const auto& line : lines) {
    if (line.is_summary) continue;
    if (!line.variation_id && skip_original) continue;
    CVZ_TRY_ASSIGN(Decimal amount, line_amount(line.qty, line.rate));
    Decimal& sum = line.variation_id ? sums.variations : sums.original;
    auto next = sum.checked_add(amount);
    if (!next) return amount_overflow();
    sum = *next;
  }
  return sums;
}

Result<BoqTotals> contract_totals(const ContractSums& sums, const std::optional<Decimal>& baseline_original) {
  const Decimal original = baseline_original ? *baseline_original : sums.original;
  auto revised = original.round_half_away(2).checked_add(sums.variations.round_half_away(2));
  if (!revised) return amount_overflow();
  return BoqTotals{format_money(original), format_money(sums.variations), format_money(revised->round_half_away(2)),
                   baseline_original.has_value()};
}

Result<BoqTotals> contract_totals(const std::vector<AmountLine>& lines,
                                  const std::optional<Decimal>& baseline_original) {
  // The baseline replaces the items' original sum, never the variations.
  CVZ_TRY_ASSIGN(const ContractSums sums, contract_sums(lines, baseline_original.has_value()));
  return contract_totals(sums, baseline_original);
}

namespace {

// Digits of a magnitude with `places` of them after the point; `trim` drops
// trailing fractional zeros and a bare point.
std::string fixed_text(bool negative, uint64_t magnitude, int places, bool trim) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (n <= places) digits[n++] = '0';
  int low = 0;  // digits below this index are dropped
  if (trim) {
    while (low < places && digits[low] == '0') ++low;
  }
  std::string out;
  out.reserve(static_cast<size_t>(n) + 2);
  if (negative) out.push_back('-');
  for (int k = n - 1; k >= low; --k) {
    out.push_back(digits[k]);
    if (k == places && k > low) out.push_back('.');
  }
  return out;
}

uint64_t magnitude_of(int64_t v) { return v < 0 ? static_cast<uint64_t>(-(v + 1)) + 1 : static_cast<uint64_t>(v); }

}  // namespace

std::string scaled_decimal_text(int64_t scaled) {
  if (scaled == 0) return "0";
  return fixed_text(scaled < 0, magnitude_of(scaled), 4, true);
}

std::string cents_text(int64_t cents) { return fixed_text(cents < 0, magnitude_of(cents), 2, false); }

std::string amount_text(const Decimal& amount) {
  const Decimal r = amount.round_half_away(2);
  // format_money keeps the sign of a negative amount that rounds to zero.
  if (r.mantissa() < (u128(1) << 56)) {  // so cents stay within 64 bits
    uint64_t m = static_cast<uint64_t>(r.mantissa());
    for (int s = r.scale(); s < 2; ++s) m *= 10;
    return fixed_text(r.negative(), m, 2, false);
  }
  return format_money(amount);
}

std::string compared_ref(std::string_view reference) {
  std::string_view trimmed = trim_ws(reference);
  if (!is_ascii(trimmed)) return to_upper_full(trimmed);
  // Upper-casing ASCII by the full mapping changes a-z only; no need for ICU.
  std::string out(trimmed);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

DuplicateRefs find_duplicate_refs(std::span<const ItemRef> items) {
  std::vector<std::string> keys;
  keys.reserve(items.size());
  for (const auto& item : items) keys.push_back(compared_ref(item.reference));
  std::unordered_map<std::string_view, uint32_t> counts;
  counts.reserve(items.size());
  for (const auto& key : keys) {
    if (!key.empty()) ++counts[key];
  }
  DuplicateRefs duplicates;
  for (size_t k = 0; k < items.size(); ++k) {
    if (keys[k].empty() || counts[keys[k]] < 2) continue;
    duplicates[keys[k]].push_back(items[k].id);
  }
  return duplicates;
}

}  // namespace corvane
