// A workspace with helpers for arranging accounts: users are written straight
// into the tables with one shared hash (hashing is slow by design, so each
// test program hashes the shared password once), and a session is opened by
// filling the session slot.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "auth/password.h"
#include "support/workspace_fixture.h"
#include "util/clock.h"
#include "util/ulid.h"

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

class AuthFixture : public WorkspaceFixture {
 protected:
  void TearDown() override {
    set_test_clock(std::nullopt);
    WorkspaceFixture::TearDown();
  }

  struct NewUser {
    std::string username;
    std::vector<std::string> roles;
    std::string edition = "full";
    bool active = true;
    std::string name;
  };

  int32_t add_user(const NewUser& u) {
    auto conn = db();
    const std::string now = now_timestamp();
    auto r = conn->execute(
        "INSERT INTO users (uuid, name, username, password_hash, edition, active, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)",
        new_ulid(), u.name.empty() ? u.username : u.name, u.username, shared_hash(), u.edition, u.active, now);
    EXPECT_TRUE(r.ok()) << r.error().message;
    auto id = static_cast<int32_t>(conn->last_insert_rowid());
    for (const auto& key : u.roles) {
      auto link =
          conn->execute("INSERT INTO user_roles (user_id, role_id) SELECT ?1, id FROM roles WHERE key = ?2", id, key);
      EXPECT_TRUE(link.ok()) << link.error().message;
    }
    return id;
  }
  int32_t add_admin(const std::string& username = "admin") { return add_user({username, {"admin"}}); }

  void sign_in_as(int32_t id) { start_session(state, id); }

  // Runs SQL that needs no answer.
  void exec(const std::string& sql) {
    auto conn = db();
    auto r = conn->exec(sql);
    ASSERT_TRUE(r.ok()) << sql << ": " << r.error().message;
  }
  // The first column of the first row, as text (NULL as "NULL").
  std::string scalar(const std::string& sql) {
    auto conn = db();
    auto st = conn->prepare(sql);
    EXPECT_TRUE(st.ok()) << sql << ": " << st.error().message;
    if (!st.ok()) return {};
    auto row = st->step();
    EXPECT_TRUE(row.ok() && row.value()) << sql;
    if (!row.ok() || !row.value()) return {};
    return st->is_null(0) ? "NULL" : st->text(0);
  }
  int64_t count(const std::string& sql) { return std::stoll(scalar(sql)); }

  // A trigger that refuses every audit row, to see that a change without
  // its audit row is not kept.
  void refuse_audit_rows() {
    exec(
        "CREATE TRIGGER refuse_audit BEFORE INSERT ON audit_events "
        "BEGIN SELECT RAISE(ABORT, 'audit refused'); END");
  }
};

}  // namespace corvane::testing
