// The tender arithmetic: overheads on the direct cost, risk on direct plus
// overheads, profit on all three, each rounded to cents; margin and factor
// from the rounded figures. The Total row sums the rounded bill figures.
#pragma once

#include "util/decimal.h"

namespace corvane {

struct TenderPercents {
  Decimal overheads, risk, profit;  // 12.5 for 12.5 %
};

struct TenderFigures {
  Decimal direct, overheads, risk, profit, total, margin, factor;
};

// a ÷ b at full precision, or 0 when b rounded to cents is 0.
Decimal ratio_or_zero(const Decimal& a, const Decimal& b);

// Operators throw DecimalError on overflow; the command boundary answers `invalid`.
TenderFigures price_tender_bill(const Decimal& direct, const TenderPercents& pct);
// Margin and factor of summed figures (direct, overheads, risk, profit, total set).
void close_tender_figures(TenderFigures& f);
void add_tender_figures(TenderFigures& sum, const TenderFigures& f);

}  // namespace corvane
