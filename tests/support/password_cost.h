// The cost of the password hashes test programs make: the least Argon2
// allows, as each test opens fresh workspaces and accounts in a fresh process.
#pragma once

#include "auth/password.h"

namespace corvane::testing {

inline constexpr PasswordCost kTestPasswordCost{8, 1};

}  // namespace corvane::testing
