// Two valuations of the same load, one at today's figures and one at the
// proposed ones; only the applications holding a quantity of a changed item
// are compared, so the answer names no application the change leaves alone.
#include "domain/valuation/item_change_effects.h"

#include <unordered_map>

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
    if (row != p.quantities.end() && (row->second.applied_s != 0 || row->second.certified_s != 0)) return true;
  }
  return false;
}

}  // namespace

std::vector<ApplicationShift> application_shifts(const PreparedValuation& v,
                                                 const std::vector<ProposedFigures>& proposed) {
  std::vector<ValuationItem> items = v.in.items;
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
  const ValuationBook book(items, v.in.gone_items);
  const std::vector<ValuationPeriod>& periods = v.in.periods;
  const std::vector<PeriodLines> after = all_certificate_lines(book, periods, v.rates, v.in.original_sum);
  for (size_t k = 0; k < periods.size(); ++k) {
    const ValuationPeriod& p = periods[k];
    if (p.status == ApplicationStatus::Draft || p.hist || !holds_any(p, changed)) continue;
    ApplicationShift s;
    s.position = k;
    if (is_certified_or_paid(p.status)) {
      s.before = lines_as_valued(v.book, periods, k, v.rates, v.in.original_sum, net_before(periods, v.lines, k), true)
                     .certified.amount_due;
      s.after = lines_as_valued(book, periods, k, v.rates, v.in.original_sum, net_before(periods, after, k), true)
                    .certified.amount_due;
    } else {
      s.before = v.lines[k].applied.amount_due;
      s.after = after[k].applied.amount_due;
    }
    out.push_back(s);
  }
  return out;
}

}  // namespace corvane
