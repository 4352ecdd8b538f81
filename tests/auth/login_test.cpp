// Opening a session: the first Administrator, signing in with its lock-out,
// and the idle lock with its unlock.
#include <gtest/gtest.h>

#include <thread>

#include "support/auth_fixture.h"

namespace corvane::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kBad = "Incorrect username or password.";

class LoginTest : public AuthFixture {
 protected:
  Envelope login(const std::string& username, const std::string& password) {
    return call("login", {{"username", username}, {"password", password}});
  }
  int64_t events(const std::string& action) {
    return count("SELECT COUNT(*) FROM audit_events WHERE action = '" + action + "'");
  }
};

TEST_F(LoginTest, FirstAdministratorOwnsEveryProjectAndIsSignedIn) {
  exec(
      "INSERT INTO projects (uuid, eps_node_id, code, name, created_at, updated_at) "
      "SELECT 'P1', id, 'A', 'Live', 'x', 'x' FROM eps_nodes LIMIT 1");
  exec(
      "INSERT INTO projects (uuid, eps_node_id, code, name, created_at, updated_at, deleted_at) "
      "SELECT 'P2', id, 'B', 'Deleted', 'x', 'x', 'x' FROM eps_nodes LIMIT 1");

  auto shortpw = call("setup_first_admin", {{"name", "Ada"}, {"username", "admin"}, {"password", "short"}});
  EXPECT_EQ(message_of(shortpw), "Passwords must be at least 10 characters.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM users"), 0);
  EXPECT_FALSE(read_session(state).user_id.has_value());

  auto e = call("setup_first_admin", {{"name", " Ada Lovelace "}, {"username", " Admin "}, {"password", kPassword}});
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_EQ(e.value["username"], "Admin");
  EXPECT_EQ(e.value["name"], "Ada Lovelace");
  EXPECT_EQ(e.value["isAdmin"], true);
  EXPECT_EQ(e.value["mustChangePassword"], false);
  EXPECT_EQ(e.value["modules"].size(), 41u);
  const int32_t id = e.value["userId"];
  EXPECT_EQ(read_session(state).user_id, id);
  EXPECT_EQ(count("SELECT COUNT(*) FROM project_members WHERE user_id = " + std::to_string(id) + " AND role = 'owner'"),
            2);
  EXPECT_EQ(scalar("SELECT after FROM audit_events WHERE action = 'create_first_admin' AND user_id = entity_id"),
            R"({"username":" Admin "})");
  // Creating the Administrator signs it in, and that sign-in is kept like any other.
  EXPECT_NE(scalar("SELECT last_login_at FROM users WHERE id = " + std::to_string(id)), "NULL");
  EXPECT_EQ(events("login"), 1);

  auto again = call("setup_first_admin", {{"name", "Eve"}, {"username", "eve"}, {"password", kPassword}});
  EXPECT_EQ(kind_of(again), "forbidden");
  EXPECT_EQ(message_of(again), "An Administrator already exists.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM users"), 1);

  // With every user deleted the workspace needs a first Administrator again.
  exec("UPDATE users SET deleted_at = 'x'");
  EXPECT_TRUE(is_ok(call("setup_first_admin", {{"name", "Bo"}, {"username", "admin"}, {"password", kPassword}})));
}

TEST_F(LoginTest, NamesAreTrimmedAndComparedWithoutCasePasswordsAreNot) {
  const int32_t id = add_user({"Sam.Site", {"site"}});
  const int32_t other = add_admin();
  sign_in_as(other);
  ASSERT_TRUE(is_ok(call("lock_session")));

  auto e = login(" \u3000SAM.site\t", kPassword);
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_EQ(e.value["userId"], id);
  EXPECT_EQ(e.value["username"], "Sam.Site");
  // The sign-in replaced the other user's locked session.
  EXPECT_EQ(read_session(state).user_id, id);
  EXPECT_FALSE(read_session(state).locked);
  EXPECT_NE(scalar("SELECT last_login_at FROM users WHERE id = " + std::to_string(id)), "NULL");
  EXPECT_EQ(events("login"), 1);

  EXPECT_EQ(message_of(login("sam.site", std::string(kPassword) + " ")), kBad);
  EXPECT_EQ(count("SELECT failed_attempts FROM users WHERE id = " + std::to_string(id)), 1);
  EXPECT_EQ(read_session(state).user_id, id);  // a failure leaves the slot alone
}

TEST_F(LoginTest, UnknownAndDeletedNamesWriteNothing) {
  add_user({"gone", {"site"}});
  exec("UPDATE users SET deleted_at = 'x'");
  for (const char* name : {"gone", "never-was"}) {
    auto e = login(name, kPassword);
    EXPECT_EQ(kind_of(e), "invalid");
    EXPECT_EQ(message_of(e), kBad);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events"), 0);
  EXPECT_EQ(count("SELECT failed_attempts FROM users"), 0);
}

TEST_F(LoginTest, FiveWrongPasswordsLockForFiveMinutes) {
  set_test_clock(make_utc_time(2026, 3, 1, 9, 0, 0));
  add_user({"sam", {"site"}});
  auto failed = [&] { return count("SELECT failed_attempts FROM users"); };
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(message_of(login("sam", "wrong password")), kBad);
    EXPECT_EQ(failed(), i);
  }
  EXPECT_EQ(message_of(login("sam", "wrong password")), "Too many failed attempts. Try again in 5 minute(s).");
  EXPECT_EQ(failed(), 0);
  EXPECT_EQ(scalar("SELECT locked_until FROM users"), "2026-03-01T09:05:00+00:00");
  EXPECT_EQ(events("login_failed"), 5);

  struct Step {
    std::chrono::milliseconds at;  // after the lock
    const char* expected;
  } during[] = {
      {61'000ms, "Too many failed attempts. Try again in 4 minute(s)."},
      {250'000ms, "Too many failed attempts. Try again in 1 minute(s)."},
      {299'500ms, "Too many failed attempts. Try again in 0 minute(s)."},
  };
  for (const auto& s : during) {
    set_test_clock(make_utc_time(2026, 3, 1, 9, 0, 0) + s.at);
    EXPECT_EQ(message_of(login("sam", kPassword)), s.expected);  // even the right password
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events"), 5);

  set_test_clock(make_utc_time(2026, 3, 1, 9, 5, 0));
  EXPECT_EQ(message_of(login("sam", "wrong password")), kBad);
  EXPECT_EQ(failed(), 1);
  EXPECT_EQ(scalar("SELECT locked_until FROM users"), "NULL");
  ASSERT_TRUE(is_ok(login("sam", kPassword)));
  EXPECT_EQ(failed(), 0);
  EXPECT_EQ(scalar("SELECT last_login_at FROM users"), "2026-03-01T09:05:00+00:00");
}

TEST_F(LoginTest, AnInactiveAccountIsDisabledButItsFailuresCount) {
  add_user({"idle", {"site"}, "full", false});
  auto e = login("idle", kPassword);
  EXPECT_EQ(message_of(e), "This account is disabled.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events"), 0);
  for (int i = 0; i < 5; ++i) (void)login("idle", "wrong password");
  EXPECT_NE(scalar("SELECT locked_until FROM users"), "NULL");
  EXPECT_EQ(message_of(login("idle", kPassword)), "Too many failed attempts. Try again in 5 minute(s).");
}

TEST_F(LoginTest, ALockedUntilThatIsNotATimeDoesNotLock) {
  add_user({"sam", {"site"}});
  exec("UPDATE users SET locked_until = 'tomorrow'");
  EXPECT_TRUE(is_ok(login("sam", kPassword)));
}

TEST_F(LoginTest, ParallelGuessesCannotGoPastTheLockOut) {
  add_user({"sam", {"site"}});
  constexpr int kGuesses = 8;
  std::vector<std::string> answers(kGuesses);
  std::vector<std::thread> threads;
  for (int i = 0; i < kGuesses; ++i)
    threads.emplace_back([&, i] { answers[i] = message_of(login("sam", "guess " + std::to_string(i))); });
  for (auto& t : threads) t.join();
  int bad = 0, locked = 0;
  for (const auto& a : answers) {
    if (a == kBad)
      ++bad;
    else if (a.starts_with("Too many failed attempts."))
      ++locked;
    else
      ADD_FAILURE() << a;
  }
  EXPECT_EQ(bad, 4);
  EXPECT_EQ(locked, kGuesses - 4);
  EXPECT_EQ(events("login_failed"), 5);
  EXPECT_NE(scalar("SELECT locked_until FROM users"), "NULL");
  EXPECT_EQ(message_of(login("sam", kPassword)), "Too many failed attempts. Try again in 5 minute(s).");
}

TEST_F(LoginTest, LockAndUnlockKeepTheSameUser) {
  EXPECT_TRUE(is_ok(call("lock_session")));  // nobody signed in: nothing to lock
  EXPECT_FALSE(read_session(state).locked);
  EXPECT_EQ(message_of(call("unlock_session", {{"password", kPassword}})), "Please log in.");

  const int32_t id = add_admin();
  ASSERT_TRUE(is_ok(login("admin", kPassword)));
  const std::string first_login = scalar("SELECT last_login_at FROM users");
  ASSERT_TRUE(is_ok(call("lock_session")));
  EXPECT_TRUE(read_session(state).locked);
  EXPECT_EQ(message_of(call("list_users")), "Please log in.");

  auto wrong = call("unlock_session", {{"password", "not the password"}});
  EXPECT_EQ(message_of(wrong), kBad);
  EXPECT_TRUE(read_session(state).locked);
  EXPECT_EQ(count("SELECT failed_attempts FROM users"), 1);
  EXPECT_EQ(events("login_failed"), 1);

  set_test_clock(clock_now() + 1s);
  auto right = call("unlock_session", {{"password", kPassword}});
  ASSERT_TRUE(is_ok(right)) << message_of(right);
  EXPECT_EQ(right.value["userId"], id);
  EXPECT_FALSE(read_session(state).locked);
  EXPECT_EQ(read_session(state).user_id, id);
  EXPECT_NE(scalar("SELECT last_login_at FROM users"), first_login);
  EXPECT_EQ(events("login"), 2);
  EXPECT_TRUE(is_ok(call("list_users")));

  // An open session is checked all the same and stays open on a failure.
  EXPECT_EQ(message_of(call("unlock_session", {{"password", "not the password"}})), kBad);
  EXPECT_FALSE(read_session(state).locked);
}

TEST_F(LoginTest, FiveWrongUnlocksLockTheAccountAndTheSessionStaysLocked) {
  const int32_t id = add_admin();
  sign_in_as(id);
  ASSERT_TRUE(is_ok(call("lock_session")));
  for (int i = 0; i < 4; ++i) (void)call("unlock_session", {{"password", "not the password"}});
  EXPECT_EQ(message_of(call("unlock_session", {{"password", "not the password"}})),
            "Too many failed attempts. Try again in 5 minute(s).");
  EXPECT_TRUE(read_session(state).locked);
}

TEST_F(LoginTest, UnlockChecksTheLockedUserNotANewHolderOfTheName) {
  const int32_t sam = add_user({"sam", {"site"}});
  sign_in_as(sam);
  ASSERT_TRUE(is_ok(call("lock_session")));

  // While locked, the account goes inactive: the right password is refused.
  exec("UPDATE users SET active = 0");
  EXPECT_EQ(message_of(call("unlock_session", {{"password", kPassword}})), "This account is disabled.");
  EXPECT_TRUE(read_session(state).locked);

  // Then it is deleted and an administrator takes the name; even the
  // newcomer's own password must not open the locked session.
  exec("UPDATE users SET deleted_at = 'x'");
  add_user({"sam", {"admin"}});
  auto e = call("unlock_session", {{"password", kPassword}});
  EXPECT_EQ(message_of(e), kBad);
  EXPECT_EQ(read_session(state).user_id, sam);
  EXPECT_TRUE(read_session(state).locked);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events WHERE action = 'login'"), 0);

  exec("DELETE FROM user_roles WHERE user_id = " + std::to_string(sam));
  exec("DELETE FROM users WHERE id = " + std::to_string(sam));
  auto missing = call("unlock_session", {{"password", kPassword}});
  EXPECT_EQ(kind_of(missing), "notFound");
  EXPECT_EQ(message_of(missing), "Not found.");
}

TEST_F(LoginTest, SigningInNeedsAnOpenWorkspace) {
  close_workspace_db(state);
  for (const char* command : {"login", "setup_first_admin", "unlock_session"}) {
    if (std::string(command) == "unlock_session") start_session(state, 1);
    auto e = call(command, {{"name", "A"}, {"username", "admin"}, {"password", kPassword}});
    EXPECT_EQ(message_of(e), "No workspace is open.") << command;
  }
}

}  // namespace
}  // namespace corvane::testing
