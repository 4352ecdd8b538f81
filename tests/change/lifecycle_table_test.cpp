// The life cycle of variations as a whole matrix of moves.
#include "domain/change/lifecycle.h"

#include "support/lifecycle_matrix.h"

namespace corvane::testing {
namespace {

// Checks each of the four statuses against all six actions. Cells follow the order of the action
// list and hold the status reached, "refused" or "deleted"; reopening an approved variation, for
// example, makes it pending again.
TEST(VariationLifecycle, EveryStatusAgainstEveryAction) {
  expect_lifecycle<VariationStatus, VoAction>(
      kVariationLifecycle, {"submit", "withdraw", "approve", "reject", "reopen", "delete"},
      {
          {"draft", {"pending", "refused", "refused", "refused", "refused", "deleted"}},
          {"pending", {"refused", "draft", "approved", "rejected", "refused", "refused"}},
          {"approved", {"refused", "refused", "refused", "refused", "pending", "refused"}},
          {"rejected", {"refused", "refused", "refused", "refused", "pending", "refused"}},
      });
}

}  // namespace
}  // namespace corvane::testing
