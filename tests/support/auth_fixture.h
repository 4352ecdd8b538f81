// A workspace with helpers for arranging accounts: users are written straight
// into the tables with one shared hash (hashing is slow by design, so each
// test program hashes the shared password once), and a session is opened by
// filling the session slot.
#pragma once

#include <optional>
#include <string>

#include "auth/password.h"
#include "support/rows_fixture.h"
#include "util/clock.h"

namespace corvane::testing {

inline constexpr const char* kPassword = "correct horse battery";

inline const std::string& shared_hash() {
  static const std::string hash = [] {
    std::string h;
    EXPECT_FALSE(hash_password(kPassword, h).has_value());
    return h;
  }();
  return hash;
}

class AuthFixture : public RowsFixture {
 protected:
  void TearDown() override {
    set_test_clock(std::nullopt);
    RowsFixture::TearDown();
  }

  // A user who signs in with kPassword.
  int32_t add_user(User u) {
    u.password_hash = shared_hash();
    return RowsFixture::add_user(u);
  }
  int32_t add_admin(const std::string& username = "admin") { return add_user({username, {"admin"}}); }

  void sign_in_as(int32_t id) { start_session(state, id); }
};

}  // namespace corvane::testing
