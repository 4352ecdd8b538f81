// The figures of one provisional or prime-cost sum at a cut-off: what the BoQ
// allows, what the instructions spend, what the certificates pay, and the
// differences between them.
#pragma once

#include <cstdint>
#include <optional>

#include "util/decimal.h"
#include "util/result.h"

namespace corvane {

struct SumFigures {
  Decimal allowance, instructed, balance, certified, adjustment;
  bool check = false;  // over-instructed, or certified beyond what was instructed
};

// Allowance and certified amount are the rate times the BoQ and certified
// quantities, each rounded half away from zero to cents; a certificate that
// keeps the figure it was issued with certifies that instead. An amount
// beyond decimal arithmetic is refused.
Result<SumFigures> state_sum(const Decimal& qty, const Decimal& rate, int64_t instructed_cents,
                             const Decimal& certified_qty, const std::optional<Decimal>& issued = std::nullopt);

}  // namespace corvane
