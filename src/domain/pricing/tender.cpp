/*
 * Prices a tender bill step by step, each markup working on the rounded results before it.
 * add_tender_figures leaves margin and factor alone, so close_tender_figures has to follow the
 * last addition.
 */
#include "domain/pricing/tender.h"

namespace corvane {
namespace {

const Decimal kHundred(100);

Decimal percent_of(const Decimal& base, const Decimal& pct) { return (base * pct / kHundred).round_half_away(2); }

}  // namespace

Decimal ratio_or_zero(const Decimal& a, const Decimal& b) {
  // A divisor of 0.004 already counts as 0.
  if (b.round_half_away(2).is_zero()) return Decimal(0);
  return a / b;
}

void close_tender_figures(TenderFigures& f) {
  f.margin = (ratio_or_zero(f.profit, f.total) * kHundred).round_half_away(2);
  f.factor = ratio_or_zero(f.total, f.direct).round_half_away(4);
}

// A direct cost of 1000 at 10, 5 and 10 % gives 100, 55 and 115.50, total 1270.50, margin 9.09,
// factor 1.2705.
TenderFigures price_tender_bill(const Decimal& direct, const TenderPercents& pct) {
  TenderFigures f;
  f.direct = direct;
  f.overheads = percent_of(direct, pct.overheads);
  f.risk = percent_of(direct + f.overheads, pct.risk);
  f.profit = percent_of(direct + f.overheads + f.risk, pct.profit);
  f.total = direct + f.overheads + f.risk + f.profit;
  close_tender_figures(f);
  return f;
}

void add_tender_figures(TenderFigures& sum, const TenderFigures& f) {
  sum.direct += f.direct;
  sum.overheads += f.overheads;
  sum.risk += f.risk;
  sum.profit += f.profit;
  sum.total += f.total;
}

}  // namespace corvane
