/*
 * Turns BoQ items and an application's quantities into display text, one row per item and one
 * total per bill. The items are valued once, and the same values feed both the rows and the bill
 * totals, so the two cannot drift apart. Values are matched to items by position, so both lists
 * must keep the same order and length. Finished bills can then supply the labels under which other
 * views name them.
 */
#include "domain/valuation/breakdown.h"

#include <unordered_map>

#include "util/numbers.h"

namespace corvane {

namespace {

// Running totals of one bill, kept as exact decimals and made into text only when all items are
// in.
struct BillSums {
  Decimal boq, applied, certified;
};

}  // namespace

PeriodItem period_item(const ValuationItem& i, const ValuationPeriod& current, const ValuationPeriod* previous,
                       const Decimal& applied_value, const Decimal& certified_value) {
  // Stands in for the previous application when there is none, so the lookups of earlier
  // quantities need no null check.
  static const ValuationPeriod kNone;
  const ValuationPeriod& before = previous ? *previous : kNone;
  const Decimal applied = quantity_on(current, i.id, Which::Applied);
  const Decimal certified = quantity_on(current, i.id, Which::Certified);
  PeriodItem r;
  r.item_id = i.id;
  r.bill_id = i.bill_id;
  r.parent_id = i.parent_id;
  r.reference = i.reference;
  r.description = i.description;
  r.unit = i.unit;
  r.is_summary = i.is_summary;
  r.is_vo = i.is_vo;
  r.basis = i.basis;
  r.boq_qty = quantity_text(i.qty);
  // A certified row is valued at the rate it was certified at.
  const auto row = current.quantities.find(i.id);
  const bool at_certified_rate = row != current.quantities.end() && row->second.certified_rate_s;
  r.rate = quantity_text(at_certified_rate ? quantity_from_scaled(*row->second.certified_rate_s) : i.rate);
  // Uses the item's own rate even where the row shows a certified one: 10 units at 5 give 50
  // although they were certified at 6.
  r.boq_amount = format_money_rounded(round2(i.qty * i.rate));
  r.previous_applied = quantity_text(quantity_on(before, i.id, Which::Applied));
  r.applied = quantity_text(applied);
  r.applied_value = format_money_rounded(applied_value);
  r.previous_certified = quantity_text(quantity_on(before, i.id, Which::Certified));
  r.certified = quantity_text(certified);
  r.certified_value = format_money_rounded(certified_value);
  if (i.basis == enum_text(ValuationBasis::LumpSum)) {
    r.applied_percent = percent_of_boq(applied, i.qty);
    r.certified_percent = percent_of_boq(certified, i.qty);
  }
  // The larger side decides the flag: with 12 applied and 9 certified, 12 is held against the BoQ
  // quantity.
  r.flag = item_flag(i.basis, i.qty, applied > certified ? applied : certified);
  return r;
}

// Sums by bill id first, then walks the bill heads. The result thus follows the order of the
// heads, a bill without items still appears with zero totals, and items whose bill has no head are
// left out.
std::vector<PeriodBill> bill_totals(const ItemList& items, const std::vector<BillHead>& bills,
                                    const std::vector<ItemValue>& values, const std::unordered_set<int32_t>* only) {
  std::unordered_map<int32_t, BillSums> sums;
  for (size_t n = 0; n < items.size(); ++n) {
    const ValuationItem& item = items[n];
    if (item.is_summary || (only && !only->contains(item.bill_id))) continue;
    BillSums& bill = sums[item.bill_id];
    // Rounded item by item so that the total agrees with the amounts shown in the rows: two items
    // of 1.004 add up to 2.00, not 2.01.
    bill.boq += round2(item.qty * item.rate);
    bill.applied += values[n].applied;
    bill.certified += values[n].certified;
  }
  std::vector<PeriodBill> out;
  for (const BillHead& head : bills) {
    if (only && !only->contains(head.id)) continue;
    BillSums sum;
    if (auto it = sums.find(head.id); it != sums.end()) sum = it->second;
    out.push_back({head.id, head.no, head.name, format_money_rounded(round2(sum.boq)),
                   format_money_rounded(round2(sum.applied)), format_money_rounded(round2(sum.certified))});
  }
  return out;
}

PeriodBreakdown period_breakdown(const ItemList& items, const std::vector<BillHead>& bills,
                                 const ValuationPeriod& current, const ValuationPeriod* previous) {
  const std::vector<ItemValue> values = item_values(items, current);
  PeriodBreakdown out;
  out.items.reserve(items.size());
  for (size_t n = 0; n < items.size(); ++n)
    out.items.push_back(period_item(items[n], current, previous, values[n].applied, values[n].certified));
  out.bills = bill_totals(items, bills, values, nullptr);
  return out;
}

// Copies the text, so the bills may go away afterwards; if an id occurs twice, its first label
// stays.
BillLabels::BillLabels(const std::vector<PeriodBill>& shown) {
  labels_.reserve(shown.size());
  for (const PeriodBill& b : shown) labels_.emplace(b.bill_id, b.no + " " + b.name);
}

std::string BillLabels::operator()(int32_t bill_id, const std::string& no, const std::string& name) const {
  const auto found = labels_.find(bill_id);
  return found == labels_.end() ? no + " " + name : found->second;
}

}  // namespace corvane
