// The life cycle of subcontract certificates as a whole matrix of moves.
#include "domain/subcontract/lifecycle.h"

#include "support/lifecycle_matrix.h"

namespace corvane::testing {
namespace {

// Checks every certificate status against every action, each row listing the outcomes of submit,
// certify, reopen and delete in that order. A draft may be certified without being submitted, only
// a draft can be deleted, and reopening a certified or paid certificate leads to submitted, not
// draft.
TEST(ScCertLifecycle, EveryStatusAgainstEveryAction) {
  expect_lifecycle<ScCertStatus, ScCertAction>(kScCertLifecycle, {"submit", "certify", "reopen", "delete"},
                                               {
                                                   {"draft", {"submitted", "certified", "refused", "deleted"}},
                                                   {"submitted", {"refused", "certified", "refused", "refused"}},
                                                   {"certified", {"refused", "refused", "submitted", "refused"}},
                                                   {"paid", {"refused", "refused", "submitted", "refused"}},
                                               });
}

}  // namespace
}  // namespace corvane::testing
