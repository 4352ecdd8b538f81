// How engineering deliverables earn: a deliverable's status and earned
// percentage at a cut-off, a stage's progress as the weighted mean of its
// deliverables, and the stage's amount and earned value. Pure arithmetic.
#pragma once

#include <optional>
#include <vector>

#include "domain/change/eng_records.h"
#include "util/date.h"
#include "util/decimal.h"

namespace corvane {

// The dates that decide; a date that did not read counts as none.
struct DeliverableDates {
  std::optional<Date> planned, submitted, approved;
};

// Approved, submitted, late or open: a date counts once it is on or before the
// cut-off; planned is late only strictly before it.
DeliverableStatus deliverable_status(const DeliverableDates& d, const Date& cutoff);

// The override whatever the dates say; else the approval, then the
// submission percentage once that date is reached; else 0.
Decimal deliverable_earned_pct(const DeliverableDates& d, const std::optional<Decimal>& override_pct,
                               const Decimal& on_submission, const Decimal& on_approval, const Date& cutoff);

struct WeightedEarning {
  Decimal weight;
  Decimal earned_pct;
};
// The weighted mean of the earned percentages as a fraction, not rounded:
// rounding it before it is earned would earn a third of a fee as 0.3333 of
// it; 0 without deliverables or when the weights add up to 0.
Decimal stage_progress(const std::vector<WeightedEarning>& deliverables);

// fee × share ÷ 100, rounded to 2 places.
Decimal stage_amount(const Decimal& fee, const Decimal& share_pct);
// amount × the progress, rounded once to 2 places, and never more than the
// stage's amount.
Decimal stage_earned(const Decimal& amount, const Decimal& progress);
// The progress as a percentage with at most 2 decimals.
inline Decimal progress_pct(const Decimal& progress) { return (progress * Decimal(100)).round_half_away(2); }

}  // namespace corvane
