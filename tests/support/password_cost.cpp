// Linked into every test program: new password hashes use the test cost from
// the start of the process.
#include "support/password_cost.h"

namespace {

const bool kCheapHashes = (corvane::set_password_cost_for_tests(corvane::testing::kTestPasswordCost), true);

}  // namespace
