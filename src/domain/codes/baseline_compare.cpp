// Baseline comparison. Quantities and rates are compared as the texts that
// one formatter makes of the stored integers, so equal integers give equal
// texts and nothing needs parsing; amounts are only subtracted.
#include "domain/codes/baseline_compare.h"

#include <optional>

#include "util/numbers.h"

namespace corvane {

namespace {

// Pairs baseline rows with live items through a map from uuid to row index, and turns each pair
// that differs, and each row or item left without a partner, into a diff. The pass over the view
// erases the entry of each uuid it meets, so the entries still in the map afterwards are the
// removed ones; that is why the removal pass has to run second. Differences are current minus
// baseline, and a failed subtraction ends the whole comparison with an error instead of a partial
// list.
Result<std::string> money_difference(const Decimal& now, int64_t baseline_c) {
  auto d = now.checked_sub(money_from_cents(baseline_c));
  if (!d) return CommandError::invalid("An amount in this BoQ is too large to calculate.");
  return format_money(d->without_negative_zero());
}

}  // namespace

Result<std::vector<BaselineDiff>> compare_with_baseline(const std::vector<BaselineRow>& rows, const BoqView& view,
                                                        const std::unordered_map<int32_t, std::string>& uuid_by_item) {
  // uuid -> index into rows of the row that stands for it; taken out when matched.
  std::unordered_map<std::string, size_t> open;
  std::vector<size_t> order;
  for (size_t k = 0; k < rows.size(); ++k) {
    // For uuids A, B, A the map ends with A at index 2 while order holds 0 and 1: a repeated uuid
    // keeps its first position but is compared by its last row.
    auto [it, fresh] = open.insert_or_assign(rows[k].item_uuid, k);
    if (fresh) order.push_back(k);
  }
  std::unordered_map<int32_t, const std::string*> bill_no;
  for (const auto& bill : view.bills) bill_no.emplace(bill.id, &bill.no);

  std::vector<BaselineDiff> diffs;
  for (const ItemRow& item : view.items) {
    if (item.is_summary) continue;
    auto uuid = uuid_by_item.find(item.id);
    if (uuid == uuid_by_item.end())
      return CommandError::not_found("The BoQ changed while it was compared; please try again.");
    const Decimal current = parse_decimal(item.amount).value_or(Decimal());
    auto entry = open.find(uuid->second);
    // Nothing is subtracted for an added item: with no baseline figure, its whole amount is the
    // difference.
    if (entry == open.end()) {
      auto bill = bill_no.find(item.bill_id);
      diffs.push_back({bill == bill_no.end() ? std::string() : *bill->second, item.reference, item.description,
                       BaselineChange::Added, std::nullopt, item.qty, std::nullopt, item.rate, std::nullopt,
                       item.amount, item.amount});
      continue;
    }
    const BaselineRow& row = rows[entry->second];
    // The reference to the row points into rows, not into the map, so it stays valid after the
    // erase.
    open.erase(entry);
    const std::string qty = format_scaled(row.qty_s);
    const std::string rate = format_scaled(row.rate_s);
    const bool same_numbers = qty == item.qty && rate == item.rate;
    // The bill number and the amount take no part in this test; a row that differs in these alone
    // gives no diff.
    if (same_numbers && row.reference == item.reference && row.description == item.description) continue;
    CVZ_TRY_ASSIGN(std::string difference, money_difference(current, row.amount_c));
    diffs.push_back({row.bill_no, item.reference, item.description,
                     same_numbers ? BaselineChange::Renamed : BaselineChange::Changed, qty, item.qty, rate, item.rate,
                     format_cents(row.amount_c), item.amount, std::move(difference)});
  }
  for (size_t k : order) {
    const BaselineRow& row = rows[k];
    auto entry = open.find(row.item_uuid);
    if (entry == open.end()) continue;
    const BaselineRow& last = rows[entry->second];
    // Zero stands for the current side, so a removed row of 12500 cents gives a difference of
    // minus 125.
    CVZ_TRY_ASSIGN(std::string difference, money_difference(Decimal(), last.amount_c));
    diffs.push_back({last.bill_no, last.reference, last.description, BaselineChange::Removed, format_scaled(last.qty_s),
                     std::nullopt, format_scaled(last.rate_s), std::nullopt, format_cents(last.amount_c), std::nullopt,
                     std::move(difference)});
  }
  return diffs;
}

}  // namespace corvane
