/*
 * Works out each deliverable's status and earned percentage from its dates at a cut-off, and turns
 * weighted percentages into stage money. stage_progress yields the fraction that stage_earned
 * multiplies by the stage's amount.
 */
#include "domain/change/eng_earning.h"

namespace corvane {
namespace {

bool reached(const std::optional<Date>& d, const Date& cutoff) { return d && *d <= cutoff; }

}  // namespace

DeliverableStatus deliverable_status(const DeliverableDates& d, const Date& cutoff) {
  if (reached(d.approved, cutoff)) return DeliverableStatus::Approved;
  if (reached(d.submitted, cutoff)) return DeliverableStatus::Submitted;
  // Tested after the other two dates, so work submitted past its planned date reads Submitted, not
  // Late.
  if (d.planned && *d.planned < cutoff) return DeliverableStatus::Late;
  return DeliverableStatus::Open;
}

Decimal deliverable_earned_pct(const DeliverableDates& d, const std::optional<Decimal>& override_pct,
                               const Decimal& on_submission, const Decimal& on_approval, const Date& cutoff) {
  if (override_pct) return *override_pct;
  if (reached(d.approved, cutoff)) return on_approval;
  if (reached(d.submitted, cutoff)) return on_submission;
  return Decimal();
}

Decimal stage_progress(const std::vector<WeightedEarning>& deliverables) {
  Decimal total_weight;
  Decimal weighted;
  for (const auto& d : deliverables) {
    total_weight += d.weight;
    weighted += d.weight * d.earned_pct;
  }
  if (total_weight.is_zero()) return Decimal();
  // Weights 1 and 3 earning 100 and 20 give 160 / 4 / 100 = 0.4.
  return weighted / total_weight / Decimal(100);
}

Decimal stage_earned(const Decimal& amount, const Decimal& progress) {
  const Decimal earned = (amount * progress).round_half_away(2);
  // The cap is skipped for a negative amount: -100 at 0.5 earns -50, which is greater than -100
  // and would otherwise be replaced by the whole amount.
  return amount.signum() >= 0 && earned > amount ? amount : earned;
}

Decimal stage_amount(const Decimal& fee, const Decimal& share_pct) {
  return (fee * share_pct / Decimal(100)).round_half_away(2);
}

}  // namespace corvane
