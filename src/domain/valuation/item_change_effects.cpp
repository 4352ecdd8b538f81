// Two valuations of the same load, one at today's figures and one at the
// proposed ones; only the applications holding a quantity of a changed item
// are compared, so the answer names no application the change leaves alone.
#include "domain/valuation/item_change_effects.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "domain/valuation/item_values.h"

namespace corvane {

namespace {

// The certified net of the latest certified or paid application before `position`.
Decimal net_before(const std::vector<ValuationPeriod>& periods, const std::vector<PeriodLines>& lines,
                   size_t position) {
  for (size_t k = position; k-- > 0;)
    if (is_certified_or_paid(periods[k].status)) return lines[k].certified.net_to_date;
  return Decimal();
}

bool holds_any(const ValuationPeriod& p, const std::unordered_map<int32_t, size_t>& changed) {
  for (const auto& [id, at] : changed) {
    auto row = p.quantities.find(id);
    if (row != p.quantities.end() && holds_quantity(row->second)) return true;
  }
  return false;
}

}  // namespace

std::vector<ApplicationShift> application_shifts(const PreparedValuation& v,
                                                 const std::vector<ProposedFigures>& proposed) {
  std::vector<ValuationItem> items(v.in.items.begin(), v.in.items.end());
  std::unordered_map<int32_t, size_t> at;
  for (size_t n = 0; n < items.size(); ++n) at.emplace(items[n].id, n);
  std::unordered_map<int32_t, size_t> changed;
  for (const ProposedFigures& f : proposed) {
    auto it = at.find(f.item_id);
    if (it == at.end()) continue;
    ValuationItem& item = items[it->second];
    if (f.qty) item.qty = *f.qty;
    if (f.rate) item.rate = *f.rate;
    changed.emplace(f.item_id, it->second);
  }
  std::vector<ApplicationShift> out;
  if (changed.empty()) return out;
  const ValuationBook book(ItemList(std::move(items)), v.in.gone_items);
  const std::vector<ValuationPeriod>& periods = v.in.periods;
  const std::vector<PeriodLines> after = all_certificate_lines(book, periods, v.rates, v.in.original_sum);
  for (size_t k = 0; k < periods.size(); ++k) {
    const ValuationPeriod& p = periods[k];
    if (p.status == ApplicationStatus::Draft || p.hist || !holds_any(p, changed)) continue;
    ApplicationShift s;
    s.position = k;
    if (is_certified_or_paid(p.status)) {
      s.before = certified_as_reopened(v.book, periods, k, v.rates, v.in.original_sum, net_before(periods, v.lines, k))
                     .amount_due;
      s.after =
          certified_as_reopened(book, periods, k, v.rates, v.in.original_sum, net_before(periods, after, k)).amount_due;
    } else {
      s.before = v.lines[k].applied.amount_due;
      s.after = after[k].applied.amount_due;
    }
    out.push_back(s);
  }
  return out;
}

namespace {

// Where an item stands in a load: its bill and the headings above it,
// nearest first, each with whether it is a heading still. An item the load
// does not hold (deleted) stands nowhere.
struct Place {
  int32_t bill = 0;
  std::vector<std::pair<int32_t, bool>> headings;
  bool operator==(const Place&) const = default;
};

class Placing {
 public:
  // Found through the book the valuation already keeps of the same items.
  explicit Placing(const PreparedValuation& v) : items_(v.in.items), book_(v.book) {}
  std::optional<Place> of(int32_t id) const {
    const ValuationItem* item = this->item(id);
    if (!item) return std::nullopt;
    Place p{item->bill_id, {}};
    std::optional<int32_t> up = item->parent_id;
    // Bounded, so a loop of parents stored by mistake cannot hold the write.
    for (size_t depth = 0; up && depth < 64; ++depth) {
      const ValuationItem* parent = this->item(*up);
      p.headings.emplace_back(*up, parent != nullptr && parent->is_summary);
      up = parent == nullptr ? std::nullopt : parent->parent_id;
    }
    return p;
  }
  // The load's live item, or none.
  const ValuationItem* item(int32_t id) const {
    const std::optional<size_t> at = book_.position(id);
    return at && *at < items_.size() ? &items_[*at] : nullptr;
  }
  // Whether the load holds the item as one added by a variation.
  bool is_vo(int32_t id) const {
    const ValuationItem* i = item(id);
    return i != nullptr && i->is_vo;
  }

 private:
  const ItemList& items_;
  const ValuationBook& book_;
};

// The value to date of one row on one side at today's figures, as a
// reopened application would value it: a summary, or an item no longer
// live, counts nothing.
Decimal reopened_value(const ValuationBook& book, int32_t id, const ItemQuantities& kept, Which which) {
  const LineItem* item = book.find(id);
  if (!item || item->is_summary || !item->live) return Decimal();
  ItemQuantities row = kept;
  row.certified_rate_s.reset();
  return quantity_value(*item, row, which);
}

// The lines of an application at `position` of `v` on the side the question
// shows: a submitted one's as sent, a certified or paid one's as reopening
// would value it.
LineAmounts shown_lines(const PreparedValuation& v, size_t position) {
  const ValuationPeriod& p = v.in.periods[position];
  if (!is_certified_or_paid(p.status)) return v.lines[position].applied;
  if (auto kept = v.reopened.find(position)) return *kept;
  const LineAmounts reopened = certified_as_reopened(v.book, v.in.periods, position, v.rates, v.in.original_sum,
                                                     net_before(v.in.periods, v.lines, position));
  v.reopened.keep(position, reopened);
  return reopened;
}

Decimal amount_due(const PreparedValuation& v, size_t position) { return shown_lines(v, position).amount_due; }

// The items a write moved and the headings above them on either side: the
// only ones whose value in an application can have moved.
struct Reached {
  std::vector<size_t> before, after;  // positions in each load's items
  const ItemChildren* children_before = nullptr;
  const ItemChildren* children_after = nullptr;
};

Reached reached_items(const PreparedValuation& before, const PreparedValuation& after, const Placing& placed_before,
                      const Placing& placed_after, const std::unordered_set<int32_t>& moved) {
  std::unordered_set<int32_t> ids;
  for (const int32_t id : moved) {
    ids.insert(id);
    for (const Placing* placing : {&placed_before, &placed_after})
      if (const auto place = placing->of(id))
        for (const auto& [heading, is_heading] : place->headings) ids.insert(heading);
  }
  Reached out;
  out.children_before = &before.children.of(before.in.items);
  out.children_after = &after.children.of(after.in.items);
  for (size_t n = 0; n < after.in.items.size(); ++n)
    if (ids.contains(after.in.items[n].id)) out.after.push_back(n);
  for (size_t n = 0; n < before.in.items.size(); ++n)
    if (ids.contains(before.in.items[n].id)) out.before.push_back(n);
  return out;
}

// Every reached item and heading of one application whose value to date
// differs between the loads, in BoQ order after the write, then those only
// the earlier load holds; each on the side of the application's figure, as
// its amount due is shown: the certified side of a certified or paid one,
// the applied side of a submitted one (its certified side where only that
// moves).
std::vector<IssuedMoves::Value> moved_values(const PreparedValuation& before, size_t kb, const PreparedValuation& after,
                                             size_t ka, const Reached& reached) {
  const bool issued = is_certified_or_paid(after.in.periods[ka].status);
  // As reopening would value them: at today's rates.
  const std::vector<ItemValue> vb =
      item_values_at(before.in.items, *reached.children_before, before.in.periods[kb], reached.before, true);
  const std::vector<ItemValue> va =
      item_values_at(after.in.items, *reached.children_after, after.in.periods[ka], reached.after, true);
  std::unordered_map<int32_t, size_t> at_before;
  for (size_t k = 0; k < reached.before.size(); ++k) at_before.emplace(before.in.items[reached.before[k]].id, k);
  std::vector<IssuedMoves::Value> out;
  const auto compare = [&](int32_t id, bool heading, const ItemValue& b, const ItemValue& a) {
    if (!issued && b.applied != a.applied)
      out.push_back({id, heading, Which::Applied, b.applied, a.applied});
    else if (b.certified != a.certified)
      out.push_back({id, heading, Which::Certified, b.certified, a.certified});
  };
  std::unordered_set<int32_t> seen;
  for (size_t k = 0; k < reached.after.size(); ++k) {
    const ValuationItem& i = after.in.items[reached.after[k]];
    seen.insert(i.id);
    auto b = at_before.find(i.id);
    compare(i.id, i.is_summary, b == at_before.end() ? ItemValue{} : vb[b->second], va[k]);
  }
  for (size_t k = 0; k < reached.before.size(); ++k) {
    const ValuationItem& i = before.in.items[reached.before[k]];
    if (!seen.contains(i.id)) compare(i.id, i.is_summary, vb[k], ItemValue{});
  }
  return out;
}

// The items whose line or place may differ between the loads: those whose
// row differs, or that only one load holds (live or gone), and every item
// under one of them. Any other item, valued from the same quantity row in
// both loads, values the same there and stands in the same place.
std::unordered_set<int32_t> differing_items(const PreparedValuation& before, const PreparedValuation& after,
                                            const Placing& placed_before, const Placing& placed_after) {
  std::unordered_set<int32_t> out;
  // A part both loads hold (a bill the write did not write, in the load made
  // from the other) is the very same items in both: none of them differs.
  std::unordered_set<const ItemList::Part*> parts_before, parts_after;
  for (const auto& part : before.in.items.parts()) parts_before.insert(part.get());
  for (const auto& part : after.in.items.parts()) parts_after.insert(part.get());
  for (const auto& part : after.in.items.parts()) {
    if (parts_before.contains(part.get())) continue;
    for (const ValuationItem& i : part->items()) {
      const ValuationItem* old = placed_before.item(i.id);
      if (!old || !(*old == i)) out.insert(i.id);
    }
  }
  for (const auto& part : before.in.items.parts()) {
    if (parts_after.contains(part.get())) continue;
    for (const ValuationItem& i : part->items())
      if (!placed_after.item(i.id)) out.insert(i.id);
  }
  std::unordered_map<int32_t, const ValuationItem*> gone;
  for (const ValuationItem& i : before.in.gone_items) gone.emplace(i.id, &i);
  for (const ValuationItem& i : after.in.gone_items) {
    auto it = gone.find(i.id);
    if (it == gone.end() || !(*it->second == i)) out.insert(i.id);
    if (it != gone.end()) gone.erase(it);
  }
  for (const auto& [id, item] : gone) out.insert(id);
  // Then what stands under them, a level at a time; a parent outside the
  // span of the ids found so far is none of them.
  for (bool more = !out.empty(); more;) {
    more = false;
    const auto [lo, hi] = std::minmax_element(out.begin(), out.end());
    const int32_t low = *lo, high = *hi;
    for (const auto* items : {&before.in.items, &after.in.items})
      for (const ValuationItem& i : *items)
        if (i.parent_id && *i.parent_id >= low && *i.parent_id <= high && out.contains(*i.parent_id) &&
            out.insert(i.id).second)
          more = true;
  }
  return out;
}

// The bills whose items a write changed: the bill each moved item left and
// the one it came into, in bill order after the write, then bills only the
// earlier load holds.
std::vector<int32_t> bills_moved_between(const PreparedValuation& before, const PreparedValuation& after,
                                         const Placing& placed_before, const Placing& placed_after,
                                         const std::unordered_set<int32_t>& moved) {
  std::unordered_set<int32_t> hit;
  for (const int32_t id : moved) {
    const auto b = placed_before.of(id), a = placed_after.of(id);
    if (!b || !a || b->bill == a->bill) continue;
    hit.insert(b->bill);
    hit.insert(a->bill);
  }
  std::vector<int32_t> out;
  for (const auto* bills : {&after.in.bills, &before.in.bills})
    for (const BillHead& bill : *bills)
      if (hit.erase(bill.id)) out.push_back(bill.id);
  return out;
}

// The totals of `bills` (parallel) in the application at `position` of `v`,
// on the side its amount due is shown, as reopening would value a
// certified or paid one; a heading adds nothing, its items count.
std::vector<Decimal> shown_bill_totals(const PreparedValuation& v, size_t position, const std::vector<int32_t>& bills) {
  std::unordered_map<int32_t, size_t> at;
  for (size_t k = 0; k < bills.size(); ++k) at.emplace(bills[k], k);
  std::vector<size_t> positions;
  for (size_t n = 0; n < v.in.items.size(); ++n) {
    const ValuationItem& i = v.in.items[n];
    if (!i.is_summary && at.contains(i.bill_id)) positions.push_back(n);
  }
  const ValuationPeriod& p = v.in.periods[position];
  const std::vector<ItemValue> values = item_values_at(v.in.items, v.children.of(v.in.items), p, positions, true);
  const bool issued = is_certified_or_paid(p.status);
  std::vector<Decimal> out(bills.size());
  for (size_t k = 0; k < positions.size(); ++k)
    out[at.at(v.in.items[positions[k]].bill_id)] += issued ? values[k].certified : values[k].applied;
  return out;
}

}  // namespace

IssuedMoves issued_moves(const PreparedValuation& before, const PreparedValuation& after) {
  IssuedMoves out;
  std::unordered_map<int32_t, size_t> after_at;
  for (size_t k = 0; k < after.in.rows.size(); ++k) after_at.emplace(after.in.rows[k].id, k);
  const Placing placed_before(before), placed_after(after);
  const std::unordered_set<int32_t> differing = differing_items(before, after, placed_before, placed_after);
  std::unordered_set<int32_t> moved;
  std::vector<std::pair<size_t, IssuedMoves::Application>> listed;  // by the earlier load's position
  static const ItemQuantities kNone{};
  for (size_t kb = 0; kb < before.in.rows.size(); ++kb) {
    const ValuationPeriod& pb = before.in.periods[kb];
    if (pb.status == ApplicationStatus::Draft || pb.hist) continue;
    auto found = after_at.find(before.in.rows[kb].id);
    if (found == after_at.end()) continue;
    const size_t ka = found->second;
    const ValuationPeriod& pa = after.in.periods[ka];
    // A certificate the write reopens is the write's own subject, not what it
    // moves unasked; what moves with it is the applications after it.
    if (is_certified_or_paid(pb.status) && !is_certified_or_paid(pa.status)) continue;
    bool touched = false;
    auto compare = [&](int32_t id, const ItemQuantities& qb, const ItemQuantities& qa) {
      if (!holds_quantity(qb) && !holds_quantity(qa)) return;
      bool differs = placed_before.of(id) != placed_after.of(id) || placed_before.is_vo(id) != placed_after.is_vo(id);
      for (Which w : {Which::Applied, Which::Certified})
        differs = differs || reopened_value(before.book, id, qb, w) != reopened_value(after.book, id, qa, w);
      if (!differs) return;
      moved.insert(id);
      touched = true;
    };
    const auto row = [](const QuantityRows& rows, int32_t id) -> const ItemQuantities& {
      auto it = rows.find(id);
      return it == rows.end() ? kNone : it->second;
    };
    if (pb.quantities == pa.quantities) {
      // The same rows: only an item whose line or place differs can value otherwise.
      for (const int32_t id : differing) compare(id, row(pb.quantities, id), row(pa.quantities, id));
    } else {
      for (const auto& [id, qb] : pb.quantities) compare(id, qb, row(pa.quantities, id));
      for (const auto& [id, qa] : pa.quantities)
        if (pb.quantities.find(id) == pb.quantities.end()) compare(id, kNone, qa);
    }
    // A submitted application shows its figures live: any of them moving is a move.
    const bool live = !is_certified_or_paid(pa.status);
    if (!touched && !live) continue;
    IssuedMoves::Application a;
    a.position = ka;
    a.before = amount_due(before, kb);
    a.after = amount_due(after, ka);
    if (live) {
      a.certified_before = before.lines[kb].certified.amount_due;
      a.certified_after = after.lines[ka].certified.amount_due;
    }
    // A submitted application shows its figures in the project's currency.
    const bool relabelled = live && before.in.currency != after.in.currency;
    if (!touched && !(live && (a.before != a.after || a.certified_before != a.certified_after || relabelled))) continue;
    listed.emplace_back(kb, std::move(a));
  }
  // Once every application has been compared, the values of what moved.
  if (!moved.empty()) {
    const Reached reached = reached_items(before, after, placed_before, placed_after, moved);
    for (auto& [kb, a] : listed) a.values = moved_values(before, kb, after, a.position, reached);
    // An item that changed bill moves the totals of both bills, which no
    // amount due or line may show (into a lump-sum bill, say).
    const std::vector<int32_t> bills = bills_moved_between(before, after, placed_before, placed_after, moved);
    if (!bills.empty())
      for (auto& [kb, a] : listed) {
        const std::vector<Decimal> tb = shown_bill_totals(before, kb, bills),
                                   ta = shown_bill_totals(after, a.position, bills);
        for (size_t k = 0; k < bills.size(); ++k)
          if (tb[k] != ta[k]) a.bills.push_back({bills[k], tb[k], ta[k]});
      }
  }
  // Where nothing else says what moves in such an application, its lines
  // do; the retention held always, as no item's value says why it moves (a
  // limit on the contract sum, the terms).
  for (auto& [kb, a] : listed) {
    const LineAmounts lb = shown_lines(before, kb), la = shown_lines(after, a.position);
    if (a.values.empty() && a.before == a.after && a.certified_before == a.certified_after) {
      if (lb.work_done != la.work_done) a.lines.push_back({WorkLine::WorkDone, lb.work_done, la.work_done});
      if (lb.variations != la.variations) a.lines.push_back({WorkLine::Variations, lb.variations, la.variations});
    }
    if (lb.retention_held != la.retention_held)
      a.lines.push_back({WorkLine::Retention, lb.retention_held, la.retention_held});
  }
  for (auto& [kb, a] : listed) out.applications.push_back(std::move(a));
  for (const ItemList* items : {&after.in.items, &before.in.items})
    for (auto i = items->begin(); !moved.empty() && i != items->end(); ++i)
      if (moved.erase(i->id)) out.items.push_back(i->id);
  // Items neither load holds live (deleted before, a certificate's only).
  std::vector<int32_t> rest(moved.begin(), moved.end());
  std::sort(rest.begin(), rest.end());
  out.items.insert(out.items.end(), rest.begin(), rest.end());
  return out;
}

}  // namespace corvane
