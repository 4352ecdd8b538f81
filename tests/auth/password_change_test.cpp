// A signed-in user replacing their own password.
#include <gtest/gtest.h>

#include "support/auth_fixture.h"

namespace corvane::testing {
namespace {

// Sends each password change through the command dispatcher, then checks the outcome in the
// answer, the session and the tables. A test has to sign someone in first: the command takes no
// user id and acts on whoever holds the session.
class PasswordChangeTest : public AuthFixture {
 protected:
  Envelope change(const std::string& current, const std::string& next) {
    return call("change_password", {{"current", current}, {"newPassword", next}});
  }
};

TEST_F(PasswordChangeTest, ChecksComeInOrderAndCountNoFailures) {
  sign_in_as(add_user({"sam", {"site"}}));
  struct Case {
    std::string current;
    std::string next;
    const char* expected;
  } cases[] = {
      {"wrong password", "short", "The current password is not correct."},
      {"wrong password", "a good new password", "The current password is not correct."},
      {kPassword, "123456789", "Passwords must be at least 10 characters."},
      {kPassword, kPassword, "Choose a password different from the current one."},
  };
  // A short new password sent with a wrong current one gets the message about the current one, so
  // that check runs before the length check.
  for (const auto& c : cases) {
    auto e = change(c.current, c.next);
    EXPECT_EQ(kind_of(e), "invalid");
    EXPECT_EQ(message_of(e), c.expected);
  }
  // Two wrong current passwords were sent above, yet the counter stays at 0: a mistake here is not
  // counted as a failed login.
  EXPECT_EQ(count("SELECT failed_attempts FROM users"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events"), 0);
}

TEST_F(PasswordChangeTest, TheNewPasswordReplacesTheOldAndClearsTheDemand) {
  const int32_t id = add_user({"viewer", {"site"}, "viewer"});
  exec("UPDATE users SET must_change_password = 1");
  ASSERT_TRUE(is_ok(call("login", {{"username", "viewer"}, {"password", kPassword}})));
  ASSERT_EQ(call("current_session").value["mustChangePassword"], true);

  auto e = change(kPassword, "a brand new secret");
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_TRUE(e.value.is_null());
  EXPECT_EQ(read_session(state).user_id, id);
  EXPECT_EQ(call("current_session").value["mustChangePassword"], false);
  // For id 1 this reads 1user1--. IFNULL is needed because || with a NULL gives NULL; the two
  // dashes show that before and after stay empty, so no password data is logged.
  EXPECT_EQ(scalar("SELECT user_id || entity || entity_id || IFNULL(before, '-') || IFNULL(after, '-') "
                   "FROM audit_events WHERE action = 'change_password'"),
            std::to_string(id) + "user" + std::to_string(id) + "--");
  EXPECT_EQ(message_of(call("login", {{"username", "viewer"}, {"password", kPassword}})),
            "Incorrect username or password.");
  EXPECT_TRUE(is_ok(call("login", {{"username", "viewer"}, {"password", "a brand new secret"}})));
}

TEST_F(PasswordChangeTest, AChangeWhoseAuditRowFailsIsNotKept) {
  sign_in_as(add_user({"sam", {"site"}}));
  const std::string hash = scalar("SELECT password_hash FROM users");
  exec("UPDATE users SET must_change_password = 1");
  refuse_audit_rows();
  auto e = change(kPassword, "a brand new secret");
  EXPECT_EQ(message_of(e), "audit refused");
  // Flag and hash both hold their old values, so the update and its audit row stand or fall
  // together.
  EXPECT_EQ(scalar("SELECT must_change_password || password_hash FROM users"), "1" + hash);
}

TEST_F(PasswordChangeTest, NeedsASession) {
  EXPECT_EQ(message_of(change(kPassword, "a brand new secret")), "Please log in.");
}

}  // namespace
}  // namespace corvane::testing
