/*
 * Prices the allowance and the certified quantity at one rate, brings in the instructed cents and
 * derives the two differences and the check flag from them.
 */
#include "domain/change/sum_figures.h"

#include "domain/boq/totals.h"
#include "domain/valuation/valuation.h"
#include "util/numbers.h"

namespace corvane {
namespace {

CommandError too_large() { return CommandError::invalid("An amount in this BoQ is too large to calculate."); }

}  // namespace

Result<SumFigures> state_sum(const Decimal& qty, const Decimal& rate, int64_t instructed_cents,
                             const Decimal& certified_qty, const std::optional<Decimal>& issued) {
  SumFigures f;
  CVZ_TRY_ASSIGN(const Decimal allowance, line_amount(qty, rate));
  f.allowance = round2(allowance);
  // An issued figure replaces the calculation, so certified_qty is then not read.
  if (issued) {
    f.certified = *issued;
  } else {
    CVZ_TRY_ASSIGN(const Decimal certified, line_amount(certified_qty, rate));
    f.certified = round2(certified);
  }
  f.instructed = money_from_cents(instructed_cents);
  // Subtracts the rounded figures, so the differences agree with them: allowance 100, instructed
  // 120 and certified 90 give balance -20, adjustment -10 and a set check.
  const auto balance = f.allowance.checked_sub(f.instructed);
  const auto adjustment = f.certified.checked_sub(f.allowance);
  if (!balance || !adjustment) return too_large();
  f.balance = round2(*balance);
  f.adjustment = round2(*adjustment);
  f.check = f.instructed > f.allowance || f.certified > f.instructed;
  return f;
}

}  // namespace corvane
