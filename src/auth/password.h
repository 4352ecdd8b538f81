// Password hashing: Argon2id with fixed parameters, stored as PHC string text.
// Only the hash text is ever stored; no function here logs or returns the
// password itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "auth/session.h"

namespace corvane {

// Memory in KiB, passes, lanes, salt and output bytes of every new hash.
inline constexpr uint32_t kArgonMemoryKib = 19456;
inline constexpr uint32_t kArgonIterations = 2;
inline constexpr uint32_t kArgonLanes = 1;
inline constexpr size_t kArgonSaltBytes = 16;
inline constexpr size_t kArgonHashBytes = 32;

// Memory and passes of new hashes.
struct PasswordCost {
  uint32_t memory_kib = kArgonMemoryKib;
  uint32_t iterations = kArgonIterations;
};

// For test programs only, which make thousands of short-lived accounts: new
// hashes use this cost until it is set back to nullopt (the fixed one).
// Checking is unaffected, as every stored hash carries its own cost.
void set_password_cost_for_tests(std::optional<PasswordCost> cost);

// True when the password has at least kMinPasswordLength scalar values, as
// given (no trimming).
bool password_long_enough(std::string_view password);

// Hashes a password with a fresh random salt. Fails with PasswordTooShort, or
// with Database carrying the hashing facility's description.
std::optional<AuthError> hash_password(std::string_view password, std::string& hash_out);

// Checks a password against stored PHC text, whatever parameters made it;
// text that does not parse is no match.
bool verify_password(std::string_view password, const std::string& stored_hash);

// The hash of a fixed dummy password, built once per process with its own
// salt, so an unknown user name costs the same as a known one. Empty when
// building it failed.
const std::string& dummy_password_hash();

}  // namespace corvane
