// Each application's work and variations to date are summed over its own
// quantity rows rather than over the whole BoQ, and the previous certificate
// of each one is carried forward from the application before it, so valuing
// the list is linear in items plus quantity rows. An issued certificate is
// not valued at all: its stored lines stand. A valuation made from another
// (the state a write leaves, from the one it found) takes from it what the
// write cannot have changed: the book's rows of the bills it did not write,
// and the sums of an application none of whose items it changed.
#include "domain/valuation/ledger.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace corvane {

std::shared_ptr<const ValuationBook::Places> ValuationBook::places_of(const std::vector<LineItem>& items) {
  auto at = std::make_shared<Places>();
  at->reserve(items.size());
  for (size_t n = 0; n < items.size(); ++n) at->emplace(items[n].id, n);
  return at;
}

ValuationBook::ValuationBook(const ItemList& items, const std::vector<ValuationItem>& gone)
    : items_(line_items(items)) {
  for (const auto& g : gone) {
    items_.push_back(line_item(g));
    items_.back().live = false;
  }
  at_ = places_of(items_);
}

ValuationBook::ValuationBook(const ValuationBook& was, const ItemList& was_items,
                             const std::vector<ValuationItem>& was_gone, const ItemList& items,
                             const std::vector<ValuationItem>& gone) {
  // Where each part of the earlier list starts among its book's rows.
  std::unordered_map<const ItemList::Part*, size_t> starts;
  size_t start = 0;
  for (const auto& part : was_items.parts()) {
    starts.emplace(part.get(), start);
    start += part->items().size();
  }
  const bool was_whole = start == was_items.size() && start + was_gone.size() == was.items_.size();
  items_.reserve(items.size() + gone.size());
  for (const auto& part : items.parts()) {
    const auto found = was_whole ? starts.find(part.get()) : starts.end();
    if (found != starts.end()) {
      const auto from = was.items_.begin() + static_cast<std::ptrdiff_t>(found->second);
      items_.insert(items_.end(), from, from + static_cast<std::ptrdiff_t>(part->items().size()));
      continue;
    }
    for (const ValuationItem& i : part->items()) items_.push_back(line_item(i));
  }
  for (const auto& g : gone) {
    items_.push_back(line_item(g));
    items_.back().live = false;
  }
  bool same = items_.size() == was.items_.size();
  for (size_t n = 0; same && n < items_.size(); ++n) same = items_[n].id == was.items_[n].id;
  at_ = same ? was.at_ : places_of(items_);
}

const LineItem* ValuationBook::find(int32_t id) const {
  auto it = at_->find(id);
  return it == at_->end() ? nullptr : &items_[it->second];
}

std::optional<size_t> ValuationBook::position(int32_t id) const {
  auto it = at_->find(id);
  return it == at_->end() ? std::nullopt : std::optional<size_t>(it->second);
}

namespace {

// Each quantity row of the application that its lines count, with its item.
template <class Add>
void each_counted_row(const ValuationBook& book, const ValuationPeriod& p, bool todays_rates, Add add) {
  if (p.hist) return;
  for (const auto& [id, row] : p.quantities) {
    const LineItem* item = book.find(id);
    // An item deleted since counts only where a certificate holds its rate.
    if (!item || item->is_summary || (!item->live && (todays_rates || !row.certified_rate_s))) continue;
    add(*item, row);
  }
}

void add_value(WorkSums& sums, const LineItem& item, const ItemQuantities& row, Which which, bool todays_rates) {
  (item.is_vo ? sums.variations : sums.work) += quantity_value(item, row, which, todays_rates);
}

// Only the two sums of a side are rounded, never the single products.
PeriodLines lines_of_sums(const PeriodSums& s, const std::vector<ValuationPeriod>& periods, size_t position,
                          const Rates& rates, const Decimal& original_sum, const Decimal& previous_net) {
  PeriodLines l{
      lines_from_values(s.applied.work, s.applied.variations, periods, position, Which::Applied, rates, original_sum),
      lines_from_values(s.certified.work, s.certified.variations, periods, position, Which::Certified, rates,
                        original_sum)};
  settle_certificate(l.applied, previous_net, periods[position], rates);
  settle_certificate(l.certified, previous_net, periods[position], rates);
  return l;
}

// The sums of every application from `from` on that does not read as issued.
void sums_from(const ValuationBook& book, const std::vector<ValuationPeriod>& periods, size_t from,
               std::vector<std::optional<PeriodSums>>& out) {
  out.resize(periods.size());
  for (size_t k = from; k < periods.size(); ++k)
    out[k] = issued_figures(periods[k]) ? std::nullopt : std::optional<PeriodSums>(period_sums(book, periods[k]));
}

// Lines of applications `from` onwards into `out`, which holds the lines of
// the applications before.
void certificate_lines_from(const std::vector<ValuationPeriod>& periods,
                            const std::vector<std::optional<PeriodSums>>& sums, const Rates& rates,
                            const Decimal& original_sum, size_t from, std::vector<PeriodLines>& out) {
  // What was certified before is always the certified net, whichever side is asked.
  Decimal previous_net;
  for (size_t k = from; k-- > 0;) {
    if (is_certified_or_paid(periods[k].status)) {
      previous_net = out[k].certified.net_to_date;
      break;
    }
  }
  out.resize(from);
  out.reserve(periods.size());
  for (size_t k = from; k < periods.size(); ++k) {
    if (const IssuedCertificate* issued = issued_figures(periods[k])) {
      // An issued certificate reads as issued, whatever has changed since.
      out.push_back(issued->lines);
    } else {
      out.push_back(lines_of_sums(*sums[k], periods, k, rates, original_sum, previous_net));
    }
    if (is_certified_or_paid(periods[k].status)) previous_net = out.back().certified.net_to_date;
  }
}

}  // namespace

PeriodSums period_sums(const ValuationBook& book, const ValuationPeriod& period, bool todays_rates) {
  PeriodSums s;
  each_counted_row(book, period, todays_rates, [&](const LineItem& item, const ItemQuantities& row) {
    add_value(s.applied, item, row, Which::Applied, todays_rates);
    add_value(s.certified, item, row, Which::Certified, todays_rates);
  });
  return s;
}

PeriodLines lines_as_valued(const ValuationBook& book, const std::vector<ValuationPeriod>& periods, size_t position,
                            const Rates& rates, const Decimal& original_sum, const Decimal& previous_net,
                            bool todays_rates) {
  return lines_of_sums(period_sums(book, periods[position], todays_rates), periods, position, rates, original_sum,
                       previous_net);
}

LineAmounts certified_as_reopened(const ValuationBook& book, const std::vector<ValuationPeriod>& periods,
                                  size_t position, const Rates& rates, const Decimal& original_sum,
                                  const Decimal& previous_net) {
  WorkSums s;
  each_counted_row(book, periods[position], true, [&](const LineItem& item, const ItemQuantities& row) {
    add_value(s, item, row, Which::Certified, true);
  });
  LineAmounts l = lines_from_values(s.work, s.variations, periods, position, Which::Certified, rates, original_sum);
  settle_certificate(l, previous_net, periods[position], rates);
  return l;
}

std::vector<PeriodLines> all_certificate_lines(const ValuationBook& book, const std::vector<ValuationPeriod>& periods,
                                               const Rates& rates, const Decimal& original_sum) {
  std::vector<std::optional<PeriodSums>> sums;
  sums_from(book, periods, 0, sums);
  std::vector<PeriodLines> out;
  certificate_lines_from(periods, sums, rates, original_sum, 0, out);
  return out;
}

PreparedValuation::PreparedValuation(ValuationInputs inputs)
    : in(std::move(inputs)), book(in.items, in.gone_items), rates(terms_rates(in.terms)) {
  sums_from(book, in.periods, 0, sums);
  certificate_lines_from(in.periods, sums, rates, in.original_sum, 0, lines);
}

namespace {

// The ids whose row differs between the books of `was` and `now`, or that
// only one of them holds: only an item of a part the two do not share, or a
// gone one, can be such.
std::unordered_set<int32_t> changed_rows(const PreparedValuation& was, const PreparedValuation& now) {
  std::unordered_set<int32_t> changed;
  const auto check = [&](int32_t id) {
    const LineItem* a = was.book.find(id);
    const LineItem* b = now.book.find(id);
    if (!a || !b || !(*a == *b)) changed.insert(id);
  };
  std::unordered_set<const ItemList::Part*> was_parts, now_parts;
  for (const auto& part : was.in.items.parts()) was_parts.insert(part.get());
  for (const auto& part : now.in.items.parts()) now_parts.insert(part.get());
  for (const auto& part : now.in.items.parts())
    if (!was_parts.contains(part.get()))
      for (const ValuationItem& i : part->items()) check(i.id);
  for (const auto& part : was.in.items.parts())
    if (!now_parts.contains(part.get()))
      for (const ValuationItem& i : part->items()) check(i.id);
  for (const ValuationItem& g : was.in.gone_items) check(g.id);
  for (const ValuationItem& g : now.in.gone_items) check(g.id);
  return changed;
}

// Whether an application's sums in `was` hold for it here: the same rows,
// counted alike, and none of them of an item whose row in the book changed.
bool same_sums(const ValuationPeriod& was, const ValuationPeriod& now, const std::unordered_set<int32_t>& changed) {
  if (!now.quantities.shares_rows_with(was.quantities) || now.hist.has_value() != was.hist.has_value()) return false;
  if (changed.size() > now.quantities.size())
    return std::none_of(now.quantities.begin(), now.quantities.end(),
                        [&](const auto& row) { return changed.contains(row.first); });
  return std::none_of(changed.begin(), changed.end(),
                      [&](int32_t id) { return now.quantities.find(id) != now.quantities.end(); });
}

}  // namespace

PreparedValuation::PreparedValuation(ValuationInputs inputs, const PreparedValuation& was)
    : in(std::move(inputs)),
      book(was.book, was.in.items, was.in.gone_items, in.items, in.gone_items),
      rates(terms_rates(in.terms)) {
  const std::unordered_set<int32_t> changed = changed_rows(was, *this);
  sums.resize(in.periods.size());
  const bool same_periods = in.periods.size() == was.in.periods.size() && was.sums.size() == was.in.periods.size();
  for (size_t k = 0; k < in.periods.size(); ++k) {
    if (issued_figures(in.periods[k])) continue;
    if (same_periods && was.sums[k] && same_sums(was.in.periods[k], in.periods[k], changed))
      sums[k] = was.sums[k];
    else
      sums[k] = period_sums(book, in.periods[k]);
  }
  certificate_lines_from(in.periods, sums, rates, in.original_sum, 0, lines);
  // The tree stands as it stood where every item has the place and the parent it had.
  bool same_tree = book.same_places(was.book) && in.items.size() == was.in.items.size();
  for (size_t n = 0; same_tree && n < in.items.size(); ++n)
    same_tree = in.items[n].parent_id == was.in.items[n].parent_id;
  if (same_tree) children.take_from(was.children);
}

void PreparedValuation::revalue_from(size_t from) {
  sums_from(book, in.periods, from, sums);
  certificate_lines_from(in.periods, sums, rates, in.original_sum, from, lines);
  reopened.clear();
}

}  // namespace corvane
