// User administration: the field rules, creating, updating and resetting
// accounts, the last-Administrator rule, and the two lists.
#include <gtest/gtest.h>

#include <thread>

#include "repo/admin/users.h"
#include "support/auth_fixture.h"

namespace corvane::testing {
namespace {

// Each test begins with one signed-in administrator, who is also the only one until a test adds
// another. The last-Administrator tests rely on that.
class UsersTest : public AuthFixture {
 protected:
  void SetUp() override {
    AuthFixture::SetUp();
    admin = add_admin();
    sign_in_as(admin);
  }
  // The defaults form a valid input, so a test overrides just the field it wants to be wrong.
  // Email is left out, which the command accepts as having none.
  static JsonIn input(const std::string& username, std::vector<std::string> roles = {"site"},
                      const std::string& edition = "full", bool active = true) {
    return {{"name", "Name of " + username},
            {"username", username},
            {"edition", edition},
            {"active", active},
            {"roles", roles}};
  }
  int32_t admin = 0;
};

// A repository result read like a command's answer.
using testing::message_of;
// Declaring this overload here would hide the message_of for envelopes in the enclosing namespace,
// so the using line above brings that one back beside it. A successful result reads as "ok", which
// makes a wrongly accepted value visible in the failure text.
template <class T>
std::string message_of(const Result<T>& r) {
  return r.ok() ? "ok" : r.error().message;
}

TEST(UserFields, RulesTrimCountAndRefuse) {
  std::string accents120, accents121;
  // 120 of these letters take 240 bytes and are accepted, while one more is refused, so the name
  // limit counts characters and not bytes.
  for (int i = 0; i < 120; ++i) accents120 += "é";
  accents121 = accents120 + "é";
  EXPECT_EQ(check_user_name(accents120).value(), accents120);
  EXPECT_EQ(message_of(check_user_name(accents121)), "Name is required (120 characters at most).");
  // A no-break space counts as blank too, so this name is empty once trimmed.
  EXPECT_EQ(message_of(check_user_name(" \u00A0 ")), "Name is required (120 characters at most).");
  EXPECT_EQ(check_user_name("  Bob Builder \n").value(), "Bob Builder");

  const std::string username_rule = "Username must be 2–40 characters: letters, digits, dot, dash or underscore.";
  // These cover both ends of the allowed length, 2 and 40, and each permitted kind of punctuation.
  for (const std::string& ok : std::vector<std::string>{"ab", std::string(40, 'x'), "Sam.K_1-x"})
    EXPECT_EQ(check_username(ok).value(), ok);
  EXPECT_EQ(check_username("  Sam  ").value(), "Sam");
  // "  a  " is five characters long but is refused, because the length is measured after trimming.
  // "josé" shows that letters outside ASCII don't count as letters here.
  for (const std::string& bad : std::vector<std::string>{"a", std::string(41, 'x'), "a b", "josé", "a+b", "", "  a  "})
    EXPECT_EQ(message_of(check_username(bad)), username_rule) << bad;

  // A blank address is kept as no address at all rather than as empty text. The rule itself is
  // loose: an @ and no blanks inside, no-break spaces included, so a lone "@" passes. For refused
  // cases the kept member is not looked at.
  struct EmailCase {
    std::optional<std::string> given;
    std::optional<std::string> kept;
    bool valid;
  } emails[] = {
      {std::nullopt, std::nullopt, true},
      {std::string("   "), std::nullopt, true},
      {std::string(""), std::nullopt, true},
      {std::string("@"), std::string("@"), true},
      {std::string(" a@b.sa "), std::string("a@b.sa"), true},
      {std::string("a.example.com"), {}, false},
      {std::string("a b@c.sa"), {}, false},
      {std::string("a\u00A0b@c.sa"), {}, false},
  };
  for (const auto& c : emails) {
    auto r = check_user_email(c.given);
    // The two branches below read either the value or the error, so the test must stop if the
    // result is not of the expected kind.
    ASSERT_EQ(r.ok(), c.valid) << c.given.value_or("none");
    if (c.valid)
      EXPECT_EQ(r.value(), c.kept);
    else
      EXPECT_EQ(r.error().message, "Email address is not valid.");
  }
  // Unlike names and usernames, the edition is not trimmed and must match in case, so "viewer "
  // and "Full" are refused.
  for (const char* bad : {"Full", " full", "viewer ", "", "admin"})
    EXPECT_EQ(message_of(check_edition(bad)), "Edition must be full or viewer.") << bad;
  EXPECT_TRUE(check_edition("viewer").ok());
}

TEST_F(UsersTest, CreateStoresTheCleanedAccountAndAuditsWithoutSecrets) {
  // Blanks surround the name, the username and the password on purpose: the first two are trimmed
  // before storing, the password is not.
  JsonIn in = {{"name", "  Sara  "},  {"username", " Sara.Q "}, {"email", "  "},
               {"edition", "viewer"}, {"active", false},        {"roles", {"site", "cost"}}};
  auto e = call("create_user", {{"input", in}, {"tempPassword", "  temp-pw  "}});
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  const std::string id = std::to_string(e.value.get<int32_t>());
  // IFNULL is needed because a NULL email would turn the whole joined text into NULL. The 0 and 1
  // in the expected text are the inactive flag and the forced password change.
  EXPECT_EQ(scalar("SELECT name || '|' || username || '|' || IFNULL(email, 'NULL') || '|' || edition || '|' || active "
                   "|| '|' || must_change_password || '|' || length(uuid) FROM users WHERE id = " +
                   id),
            "Sara|Sara.Q|NULL|viewer|0|1|26");
  // The roles are read in the order of r.sort, so they come out as cost,site although the input
  // named site first.
  EXPECT_EQ(scalar("SELECT group_concat(r.key, ',') FROM (SELECT r.key FROM user_roles ur JOIN roles r ON r.id = "
                   "ur.role_id WHERE ur.user_id = " +
                   id + " ORDER BY r.sort) r"),
            "cost,site");
  // The audit text holds the username as it was received, blanks included, and the roles in the
  // order given, whereas the users row holds the trimmed username.
  EXPECT_EQ(scalar("SELECT after FROM audit_events WHERE action = 'create' AND entity = 'user' AND entity_id = " + id),
            R"({"edition":"viewer","roles":["site","cost"],"username":" Sara.Q "})");
  // Looks for the password itself and for the marker of its Argon2 hash. It also checks that
  // creating an account leaves "before" empty, as there is no earlier state to record.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events WHERE before IS NOT NULL OR after LIKE '%argon%' "
                  "OR after LIKE '%temp-pw%'"),
            0);
  // The temporary password is kept exactly, blanks included, and must be changed.
  exec("UPDATE users SET active = 1 WHERE id = " + id);
  // The account was created inactive, so it had to be activated before this login. The lower-case
  // "sara.q" finds "Sara.Q", which shows that login ignores the case of the username.
  auto in_again = call("login", {{"username", "sara.q"}, {"password", "  temp-pw  "}});
  ASSERT_TRUE(is_ok(in_again)) << message_of(in_again);
  EXPECT_EQ(in_again.value["mustChangePassword"], true);
}

TEST_F(UsersTest, CreateRefusalsWriteNothing) {
  add_user({"Taken", {"site"}});
  const int64_t users_before = count("SELECT COUNT(*) FROM users");
  // "TAKEN" against the stored "Taken" shows that usernames are unique regardless of case, while
  // role keys are case-sensitive. With several unknown roles the first one is named. The "x" case
  // also has a password that is too short, yet answers about the username, so that rule is checked
  // first.
  struct Case {
    JsonIn input;
    const char* temp;
    const char* expected;
  } cases[] = {
      {input("TAKEN"), "temporary-1", "Another user already has this username."},
      {input("nobody", {}), "temporary-1", "Choose at least one access profile."},
      {input("nobody", {"site", "nope", "neither"}), "temporary-1", "Unknown access profile: nope"},
      {input("nobody", {"site", "site"}), "temporary-1", "This value is already in use."},
      {input("nobody", {"Site"}), "temporary-1", "Unknown access profile: Site"},
      {input("nobody"), "123456789", "Passwords must be at least 10 characters."},
      {input("x"), "1", "Username must be 2–40 characters: letters, digits, dot, dash or underscore."},
      {input("nobody", {"site"}, "Viewer"), "temporary-1", "Edition must be full or viewer."},
  };
  for (const auto& c : cases) {
    auto e = call("create_user", {{"input", c.input}, {"tempPassword", c.temp}});
    EXPECT_EQ(kind_of(e), "invalid") << c.expected;
    EXPECT_EQ(message_of(e), c.expected);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM users"), users_before);
  // The administrator and "Taken" hold one role each, so the number of role rows equals the number
  // of users. A refused create that left a role row behind would break the match.
  EXPECT_EQ(count("SELECT COUNT(*) FROM user_roles"), users_before);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events"), 0);
}

TEST_F(UsersTest, UserInputIsReadFromAnObjectOrAnArrayOfSixFields) {
  // Readable input reaches the body, which answers "User not found." for id 999.
  struct Case {
    JsonIn input;
    bool read;
  } cases[] = {
      {JsonIn::array({"N", "valid.name", nullptr, "full", true, {"site"}}), true},
      {JsonIn::array({"N", "valid.name", "", "full", true, {"site"}}), true},
      {JsonIn::array({"N", "valid.name", nullptr, "full", true}), false},
      {JsonIn::array({"N", "valid.name", nullptr, "full", true, {"site"}, 1}), false},
      {{{"name", "N"}, {"username", "valid.name"}, {"edition", "full"}, {"active", true}, {"roles", {"site"}}}, true},
      {{{"name", "N"},
        {"username", "valid.name"},
        {"edition", "full"},
        {"active", true},
        {"roles", {"site"}},
        {"id", 5},
        {"email", nullptr}},
       true},
      {{{"name", "N"}, {"username", "valid.name"}, {"edition", "full"}, {"active", 1}, {"roles", {"site"}}}, false},
      {{{"name", "N"}, {"username", "valid.name"}, {"edition", "full"}, {"active", true}, {"roles", "site"}}, false},
      {{{"name", "N"}, {"username", "valid.name"}, {"edition", "full"}, {"active", true}}, false},
      {{{"Name", "N"}, {"username", "valid.name"}, {"edition", "full"}, {"active", true}, {"roles", {"site"}}}, false},
      {"a string", false},
      {nullptr, false},
  };
  for (const auto& c : cases) {
    auto e = call("update_user", {{"id", 999}, {"input", c.input}});
    // Id 999 has no account, so "User not found." proves that the input was read and passed the
    // field rules. An unreadable input is rejected before that.
    if (c.read) {
      EXPECT_EQ(message_of(e), "User not found.") << c.input.dump();
    } else {
      ASSERT_EQ(e.kind, Envelope::Kind::Rejected) << c.input.dump();
      EXPECT_TRUE(e.value.get<std::string>().starts_with("invalid args `input` for command `update_user`: "))
          << e.value.dump();
    }
  }
  // An array with a seventh element asks for fewer, one with five names the record.
  for (const auto& [input, text] : std::vector<std::pair<JsonIn, std::string>>{
           {JsonIn::array({"N", "valid.name", nullptr, "full", true, {"site"}, 1}),
            "invalid length 7, expected fewer elements in array"},
           {JsonIn::array({"N", "valid.name", nullptr, "full", true}),
            "invalid length 5, expected struct UserInput with 6 elements"}}) {
    auto e = call("update_user", {{"id", 999}, {"input", input}});
    ASSERT_EQ(e.kind, Envelope::Kind::Rejected) << input.dump();
    EXPECT_EQ(e.value.get<std::string>(), "invalid args `input` for command `update_user`: " + text);
  }
  // The name is checked before the account is looked up.
  auto bad_name =
      call("update_user",
           {{"id", 999},
            {"input",
             {{"name", " "}, {"username", "valid.name"}, {"edition", "full"}, {"active", true}, {"roles", {"site"}}}}});
  // Both the name and the id are wrong here, and the answer is about the name.
  EXPECT_EQ(message_of(bad_name), "Name is required (120 characters at most).");
}

TEST_F(UsersTest, UpdateReplacesFieldsAndRolesAndAuditsBeforeAndAfter) {
  const int32_t sam = add_user({"sam", {"site", "cost"}});
  // Fills two fields that the update input leaves empty or can't carry, so that the "before" text
  // has something to show for them.
  exec("UPDATE users SET email = 'sam@site.sa', last_login_at = '2026-01-02T03:04:05+00:00' WHERE id = " +
       std::to_string(sam));
  JsonIn in = {{"name", " Samuel "},  {"username", "SAM"}, {"email", nullptr},
               {"edition", "viewer"}, {"active", true},    {"roles", {"payment"}}};
  auto e = call("update_user", {{"id", sam}, {"input", in}});
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_TRUE(e.value.is_null());
  const std::string id = std::to_string(sam);
  EXPECT_EQ(scalar("SELECT name || '|' || username || '|' || IFNULL(email, 'NULL') || '|' || edition FROM users "
                   "WHERE id = " +
                   id),
            "Samuel|SAM|NULL|viewer");
  // Joining the role ids gives a single id only if both earlier roles are gone, so this checks the
  // removal as well as the new role.
  EXPECT_EQ(scalar("SELECT group_concat(role_id) FROM user_roles WHERE user_id = " + id),
            scalar("SELECT id FROM roles WHERE key = 'payment'"));
  const JsonIn before = JsonIn::parse(scalar("SELECT before FROM audit_events WHERE action = 'update'"));
  EXPECT_EQ(before["email"], "sam@site.sa");
  EXPECT_EQ(before["lastLoginAt"], "2026-01-02T03:04:05+00:00");
  EXPECT_EQ(before["roles"].size(), 2u);
  // The first ten characters are the opening brace, the quoted "active" and the colon. This fixes
  // which member comes first in the stored text, which the parsed comparison above can't show.
  EXPECT_EQ(scalar("SELECT substr(before, 1, 10) FROM audit_events WHERE action = 'update'"), R"({"active":)");
  // The "after" text holds the cleaned name, and an email given as null is left out instead of
  // being written as null.
  EXPECT_EQ(scalar("SELECT after FROM audit_events WHERE action = 'update'"),
            R"({"active":true,"edition":"viewer","name":"Samuel","roles":["payment"],"username":"SAM"})");
}

TEST_F(UsersTest, TheLastActiveFullAdministratorCannotBeRemoved) {
  // Each entry breaks one of the three conditions for a counted administrator: the full edition,
  // being active, and the admin role.
  const JsonIn demotions[] = {
      input("admin", {"admin"}, "viewer"),
      input("admin", {"admin"}, "full", false),
      input("admin", {"commercial"}),
  };
  for (const auto& in : demotions) {
    auto e = call("update_user", {{"id", admin}, {"input", in}});
    EXPECT_EQ(kind_of(e), "invalid");
    EXPECT_EQ(message_of(e), "At least one active Administrator with the full edition is required.");
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events"), 0);
  // An update that keeps all three conditions is allowed even for the only administrator. Changing
  // just the case of the username is not taken as a clash with the account's own name.
  EXPECT_TRUE(is_ok(call("update_user", {{"id", admin}, {"input", input("ADMIN", {"admin"})}})));

  // A viewer or inactive administrator does not count as the other one.
  add_user({"viewadmin", {"admin"}, "viewer"});
  add_user({"idleadmin", {"admin"}, "full", false});
  // Two more administrators exist by now, yet the demotion still fails, because one is a viewer
  // and the other is inactive.
  EXPECT_FALSE(is_ok(call("update_user", {{"id", admin}, {"input", demotions[2]}})));
  // Once a second one exists, each change goes through (the last one made by
  // the second, since the first is then inactive).
  sign_in_as(add_user({"second", {"admin"}}));
  for (const auto& in : demotions) EXPECT_TRUE(is_ok(call("update_user", {{"id", admin}, {"input", in}})));
}

TEST_F(UsersTest, TwoAdministratorsDemotingEachOtherAtOnceLeaveOne) {
  const int32_t second = add_user({"second", {"admin"}});
  auto demote = [&](int32_t id, const std::string& username, Envelope& out) {
    out = call("update_user", {{"id", id}, {"input", input(username, {"site"})}});
  };
  Envelope a, b;
  // std::ref is needed because std::thread copies its arguments, and the answer must land in the
  // envelope declared here. Each thread writes its own envelope, and both are read after the
  // joins.
  std::thread t1(demote, admin, "admin", std::ref(a));
  std::thread t2(demote, second, "second", std::ref(b));
  t1.join();
  t2.join();
  // Which call wins is not fixed, so the test counts successes and doesn't expect a particular
  // message. If the check and the write could interleave, both calls might see the other
  // administrator and succeed.
  EXPECT_EQ(is_ok(a) + is_ok(b), 1) << message_of(a) << " / " << message_of(b);
  EXPECT_EQ(count("SELECT COUNT(*) FROM user_roles ur JOIN roles r ON r.id = ur.role_id WHERE r.key = 'admin'"), 1);
}

TEST_F(UsersTest, ResetLiftsTheLockAndDemandsAChange) {
  set_test_clock(make_utc_time(2026, 3, 1, 9, 0, 0));
  const int32_t sam = add_user({"sam", {"site"}});
  // The clock stands at 09:00 and the lock runs until 09:05, so the login at the end would still
  // fall inside it. It can succeed only if the reset cleared the lock.
  exec("UPDATE users SET failed_attempts = 0, locked_until = '2026-03-01T09:05:00+00:00'");

  EXPECT_EQ(message_of(call("reset_user_password", {{"id", sam}, {"tempPassword", "123456789"}})),
            "Passwords must be at least 10 characters.");
  auto missing = call("reset_user_password", {{"id", 999}, {"tempPassword", "new-temp-pw"}});
  EXPECT_EQ(kind_of(missing), "notFound");
  EXPECT_EQ(message_of(missing), "User not found.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events"), 0);

  ASSERT_TRUE(is_ok(call("reset_user_password", {{"id", sam}, {"tempPassword", "new-temp-pw"}})));
  // The reset is recorded with both texts empty, so neither the old nor the new password can reach
  // the audit log.
  EXPECT_EQ(scalar("SELECT after IS NULL AND before IS NULL FROM audit_events WHERE action = 'reset_password'"), "1");
  auto e = call("login", {{"username", "sam"}, {"password", "new-temp-pw"}});
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_EQ(e.value["mustChangePassword"], true);
}

TEST_F(UsersTest, ChangesWhoseAuditRowFailsAreNotKept) {
  const int32_t sam = add_user({"sam", {"site"}});
  // Read before the commands run, so the stored hash can be compared afterwards. A changed hash
  // would mean the refused reset was kept.
  const std::string hash = scalar("SELECT password_hash FROM users WHERE id = " + std::to_string(sam));
  refuse_audit_rows();
  // Each input is valid in itself, so the refused audit row is the one thing that stops the
  // command.
  struct Case {
    const char* command;
    JsonIn args;
  } cases[] = {
      {"create_user", {{"input", input("newbie")}, {"tempPassword", "temporary-1"}}},
      {"update_user", {{"id", sam}, {"input", input("samuel", {"cost"})}}},
      {"reset_user_password", {{"id", sam}, {"tempPassword", "temporary-1"}}},
  };
  for (const auto& c : cases) {
    auto e = call(c.command, c.args);
    EXPECT_EQ(kind_of(e), "database") << c.command;
    EXPECT_EQ(message_of(e), "audit refused") << c.command;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM users"), 2);
  // The expected "sam0" is the old username followed by 0 for no forced password change. This
  // covers the update and the reset in one comparison.
  EXPECT_EQ(
      scalar("SELECT username || must_change_password || password_hash FROM users WHERE id = " + std::to_string(sam)),
      "sam0" + hash);
  EXPECT_EQ(scalar("SELECT group_concat(r.key) FROM user_roles ur JOIN roles r ON r.id = ur.role_id "
                   "WHERE ur.user_id = " +
                   std::to_string(sam)),
            "site");
}

// Byte order puts capitals before small letters, so "Zed" comes before "adam". The deleted account
// is missing from the list, while the inactive one stays in it.
TEST_F(UsersTest, ListsShowLiveUsersInByteOrder) {
  const int32_t zed = add_user({"zed", {}, "full", true, "Zed"});
  add_user({"adam", {"site", "cost"}, "full", false, "adam"});
  add_user({"ghost", {"site"}, "full", true, "Ghost"});
  exec("UPDATE users SET deleted_at = 'x' WHERE username = 'ghost'");
  exec("UPDATE users SET name = 'Ann Admin' WHERE id = " + std::to_string(admin));

  auto list = call("list_users");
  ASSERT_TRUE(is_ok(list)) << message_of(list);
  std::vector<std::string> names;
  for (const auto& u : list.value) names.push_back(u["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"Ann Admin", "Zed", "adam"}));
  const Json& z = list.value[1];
  // Comparing the written text also checks the order of the members, and that a user without roles
  // gets an empty array instead of null.
  EXPECT_EQ(z.dump(), Json({{"id", zed},
                            {"name", "Zed"},
                            {"username", "zed"},
                            {"email", nullptr},
                            {"edition", "full"},
                            {"active", true},
                            {"mustChangePassword", false},
                            {"roles", Json::array()},
                            {"lastLoginAt", nullptr}})
                          .dump());
  EXPECT_EQ(list.value[2]["active"], false);
  EXPECT_EQ(list.value[2]["roles"].size(), 2u);

  auto dir = call("user_directory");
  ASSERT_TRUE(is_ok(dir)) << message_of(dir);
  ASSERT_EQ(dir.value.size(), 2u);  // the inactive adam is left out
  EXPECT_EQ(dir.value[0]["name"], "Ann Admin");
  // The directory answers with the same members as the full list, but the edition is blank and the
  // roles are empty, although this user is a full administrator.
  EXPECT_EQ(dir.value[0].dump(), Json({{"id", admin},
                                       {"name", "Ann Admin"},
                                       {"username", "admin"},
                                       {"email", nullptr},
                                       {"edition", ""},
                                       {"active", true},
                                       {"mustChangePassword", false},
                                       {"roles", Json::array()},
                                       {"lastLoginAt", nullptr}})
                                     .dump());
}

TEST_F(UsersTest, ADeactivatedAccountIsSignedOutAtItsNextCommand) {
  // The account holds the admin role, so the refusal below comes from its being inactive and not
  // from missing access. The fixture's administrator remains, which is why the deactivation is
  // allowed.
  const int32_t other = add_user({"other", {"admin"}});
  ASSERT_TRUE(is_ok(call("update_user", {{"id", other}, {"input", input("other", {"admin"}, "full", false)}})));
  sign_in_as(other);
  EXPECT_EQ(message_of(call("list_users")), "Please log in.");
  // The command also cleared the user from the session, beyond refusing that one call.
  EXPECT_FALSE(read_session(state).user_id.has_value());
}

}  // namespace
}  // namespace corvane::testing
