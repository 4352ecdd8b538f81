// The life cycle of payment applications as a whole matrix of moves.
#include "domain/valuation/lifecycle.h"

#include "support/lifecycle_matrix.h"

namespace corvane::testing {
namespace {

// Reopening steps back one stage at a time: a certified or paid application returns to submitted,
// and only a second reopen makes it a draft.
TEST(PeriodLifecycle, EveryStatusAgainstEveryAction) {
  // Outcomes in a row follow the order of the action names, so the third entry for "submitted"
  // says that reopen gives "draft".
  expect_lifecycle<ApplicationStatus, PeriodAction>(kPeriodLifecycle, {"submit", "certify", "reopen"},
                                                    {
                                                        {"draft", {"submitted", "refused", "refused"}},
                                                        {"submitted", {"refused", "certified", "draft"}},
                                                        {"certified", {"refused", "refused", "submitted"}},
                                                        {"paid", {"refused", "refused", "submitted"}},
                                                    });
}

}  // namespace
}  // namespace corvane::testing
