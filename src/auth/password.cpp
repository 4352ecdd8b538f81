#include "auth/password.h"

#include <argon2.h>
#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "util/text.h"

namespace corvane {
namespace {

std::atomic<uint32_t> g_test_memory_kib{0};
std::atomic<uint32_t> g_test_iterations{0};

PasswordCost current_cost() {
  uint32_t m = g_test_memory_kib.load(), t = g_test_iterations.load();
  return m == 0 ? PasswordCost{} : PasswordCost{m, t};
}

// Fills the salt from the kernel's random source; the text describes a failure.
std::optional<std::string> random_salt(uint8_t* out, size_t n) {
  while (n > 0) {
    ssize_t got = getrandom(out, n, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::string("salt: ") + std::strerror(errno);
    }
    out += got;
    n -= static_cast<size_t>(got);
  }
  return std::nullopt;
}

// Hashes without the length rule (the dummy password goes through here too).
std::optional<std::string> hash_unchecked(std::string_view password, std::string& hash_out) {
  uint8_t salt[kArgonSaltBytes];
  if (auto e = random_salt(salt, sizeof salt)) return e;
  const PasswordCost cost = current_cost();
  size_t len =
      argon2_encodedlen(cost.iterations, cost.memory_kib, kArgonLanes, kArgonSaltBytes, kArgonHashBytes, Argon2_id);
  std::vector<char> encoded(len);
  int rc = argon2id_hash_encoded(cost.iterations, cost.memory_kib, kArgonLanes, password.data(), password.size(), salt,
                                 sizeof salt, kArgonHashBytes, encoded.data(), encoded.size());
  std::memset(salt, 0, sizeof salt);
  if (rc != ARGON2_OK) return std::string(argon2_error_message(rc));
  hash_out.assign(encoded.data());
  return std::nullopt;
}

}  // namespace

void set_password_cost_for_tests(std::optional<PasswordCost> cost) {
  g_test_iterations.store(cost ? cost->iterations : 0);
  g_test_memory_kib.store(cost ? cost->memory_kib : 0);
}

bool password_long_enough(std::string_view password) {
  return count_scalars(password) >= static_cast<size_t>(kMinPasswordLength);
}

std::optional<AuthError> hash_password(std::string_view password, std::string& hash_out) {
  if (!password_long_enough(password)) return AuthError::of(AuthError::Kind::PasswordTooShort);
  if (auto e = hash_unchecked(password, hash_out)) return AuthError::database(*e);
  return std::nullopt;
}

bool verify_password(std::string_view password, const std::string& stored_hash) {
  // The variant comes from the stored text; the library reads the version,
  // costs and salt from the rest of it.
  argon2_type type;
  if (stored_hash.starts_with("$argon2id$"))
    type = Argon2_id;
  else if (stored_hash.starts_with("$argon2i$"))
    type = Argon2_i;
  else if (stored_hash.starts_with("$argon2d$"))
    type = Argon2_d;
  else
    return false;
  if (stored_hash.find('\0') != std::string::npos) return false;
  return argon2_verify(stored_hash.c_str(), password.data(), password.size(), type) == ARGON2_OK;
}

const std::string& dummy_password_hash() {
  // Twenty characters, never a real password: it only gives unknown names a
  // hash to be checked against.
  static const std::string hash = [] {
    std::string out;
    if (hash_unchecked("unknown-user-padding", out)) out.clear();
    return out;
  }();
  return hash;
}

}  // namespace corvane
