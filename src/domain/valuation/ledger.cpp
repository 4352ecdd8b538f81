// Each application's work and variations to date are summed over its own
// quantity rows rather than over the whole BoQ, and the previous certificate
// of each one is carried forward from the application before it, so valuing
// the list is linear in items plus quantity rows. An issued certificate is
// not valued at all: its stored lines stand.
#include "domain/valuation/ledger.h"

namespace corvane {

ValuationBook::ValuationBook(const ItemList& items, const std::vector<ValuationItem>& gone)
    : items_(line_items(items)) {
  for (const auto& g : gone) {
    items_.push_back(line_item(g));
    items_.back().live = false;
  }
  at_.reserve(items_.size());
  for (size_t n = 0; n < items_.size(); ++n) at_.emplace(items_[n].id, n);
}

const LineItem* ValuationBook::find(int32_t id) const {
  auto it = at_.find(id);
  return it == at_.end() ? nullptr : &items_[it->second];
}

std::optional<size_t> ValuationBook::position(int32_t id) const {
  auto it = at_.find(id);
  return it == at_.end() ? std::nullopt : std::optional<size_t>(it->second);
}

namespace {

LineAmounts side_to_date(const ValuationBook& book, const std::vector<ValuationPeriod>& periods, size_t position,
                         Which which, const Rates& rates, const Decimal& original_sum, bool todays_rates = false) {
  const ValuationPeriod& p = periods[position];
  // Only the two sums are rounded, never the single products.
  Decimal work, variations;
  if (!p.hist) {
    for (const auto& [id, kept] : p.quantities) {
      // Only a revaluation at today's rates pays for a copy of the row.
      ItemQuantities reopened;
      const ItemQuantities* row = &kept;
      if (todays_rates) {
        reopened = kept;
        reopened.certified_rate_s.reset();
        row = &reopened;
      }
      const LineItem* item = book.find(id);
      // An item deleted since counts only where a certificate holds its rate.
      if (!item || item->is_summary || (!item->live && !row->certified_rate_s)) continue;
      (item->is_vo ? variations : work) += quantity_value(*item, *row, which);
    }
  }
  return lines_from_values(work, variations, periods, position, which, rates, original_sum);
}

}  // namespace

PeriodLines lines_as_valued(const ValuationBook& book, const std::vector<ValuationPeriod>& periods, size_t position,
                            const Rates& rates, const Decimal& original_sum, const Decimal& previous_net,
                            bool todays_rates) {
  PeriodLines l{side_to_date(book, periods, position, Which::Applied, rates, original_sum, todays_rates),
                side_to_date(book, periods, position, Which::Certified, rates, original_sum, todays_rates)};
  settle_certificate(l.applied, previous_net, periods[position], rates);
  settle_certificate(l.certified, previous_net, periods[position], rates);
  return l;
}

namespace {

// Values applications `from` onwards into `out`, which holds the lines of
// the applications before.
void certificate_lines_from(const ValuationBook& book, const std::vector<ValuationPeriod>& periods, const Rates& rates,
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
      out.push_back(lines_as_valued(book, periods, k, rates, original_sum, previous_net));
    }
    if (is_certified_or_paid(periods[k].status)) previous_net = out.back().certified.net_to_date;
  }
}

}  // namespace

std::vector<PeriodLines> all_certificate_lines(const ValuationBook& book, const std::vector<ValuationPeriod>& periods,
                                               const Rates& rates, const Decimal& original_sum) {
  std::vector<PeriodLines> out;
  certificate_lines_from(book, periods, rates, original_sum, 0, out);
  return out;
}

PreparedValuation::PreparedValuation(ValuationInputs inputs)
    : in(std::move(inputs)),
      book(in.items, in.gone_items),
      rates(terms_rates(in.terms)),
      lines(all_certificate_lines(book, in.periods, rates, in.original_sum)) {}

void PreparedValuation::revalue_from(size_t from) {
  certificate_lines_from(book, in.periods, rates, in.original_sum, from, lines);
  reopened.clear();
}

}  // namespace corvane
