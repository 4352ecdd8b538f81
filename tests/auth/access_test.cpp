// Who may do what: the session rebuilt from the tables, the access rule with
// its three refusals, and the session gate in front of every command.
#include <gtest/gtest.h>

#include "auth/session.h"
#include "support/auth_fixture.h"

namespace corvane::testing {
namespace {

class AccessTest : public AuthFixture {
 protected:
  int32_t add_project(const std::string& code) {
    auto conn = db();
    auto r = conn->execute(
        "INSERT INTO projects (uuid, eps_node_id, code, name, created_at, updated_at) "
        "SELECT ?1, id, ?2, ?2, '2026-01-01T00:00:00+00:00', '2026-01-01T00:00:00+00:00' FROM eps_nodes LIMIT 1",
        new_ulid(), code);
    EXPECT_TRUE(r.ok()) << r.error().message;
    return static_cast<int32_t>(conn->last_insert_rowid());
  }
  Session session_of(int32_t id) {
    auto conn = db();
    std::string error;
    auto s = load_session(conn.get(), id, &error);
    EXPECT_TRUE(s.has_value()) << error;
    return s.value_or(Session{});
  }
};

constexpr const char* kForbidden = "You do not have permission to do this.";
constexpr const char* kReadOnly = "This edition is read-only.";
constexpr const char* kNotMember = "You are not a member of this project.";

TEST_F(AccessTest, TheAccessRuleGivesItsThreeRefusalsInOrder) {
  enum class Project { None, Member, Other, Missing };
  struct Case {
    const char* label;
    std::vector<std::string> roles;
    const char* edition;
    const char* module;
    Access required;
    Project project;
    const char* expected;  // "" = allowed
  } cases[] = {
      {"admin writes any project", {"admin"}, "full", "boq", Access::Write, Project::Other, ""},
      {"admin passes a missing project", {"admin"}, "full", "boq", Access::Write, Project::Missing, ""},
      {"admin needs the window like anyone",
       {"admin"},
       "full",
       "schedule_import",
       Access::Read,
       Project::None,
       kForbidden},
      {"estimator writes pricing", {"estimator"}, "full", "boq_pricing", Access::Write, Project::Member, ""},
      {"estimator reads the guide", {"estimator"}, "full", "user_guide", Access::Read, Project::None, ""},
      {"estimator cannot write the guide",
       {"estimator"},
       "full",
       "user_guide",
       Access::Write,
       Project::None,
       kForbidden},
      {"estimator has no measurement", {"estimator"}, "full", "measurement", Access::Read, Project::Member, kForbidden},
      {"commercial has no users window", {"commercial"}, "full", "users", Access::Read, Project::None, kForbidden},
      {"commercial writes variations", {"commercial"}, "full", "variations", Access::Write, Project::Member, ""},
      {"payment reads projects", {"payment"}, "full", "projects", Access::Read, Project::None, ""},
      {"payment cannot write projects", {"payment"}, "full", "projects", Access::Write, Project::None, kForbidden},
      {"subcon reads payment applications",
       {"subcon"},
       "full",
       "payment_applications",
       Access::Read,
       Project::Member,
       ""},
      {"subcon cannot write them",
       {"subcon"},
       "full",
       "payment_applications",
       Access::Write,
       Project::Member,
       kForbidden},
      {"cost writes the cost report", {"cost"}, "full", "cost_report", Access::Write, Project::Member, ""},
      {"site outside its project", {"site"}, "full", "measurement", Access::Write, Project::Other, kNotMember},
      {"site and a missing project", {"site"}, "full", "measurement", Access::Read, Project::Missing, kNotMember},
      {"no roles at all", {}, "full", "projects", Access::Read, Project::None, kForbidden},
      {"viewer reads", {"commercial"}, "viewer", "boq", Access::Read, Project::Member, ""},
      {"viewer writes", {"commercial"}, "viewer", "boq", Access::Write, Project::Member, kReadOnly},
      {"viewer without the window", {"commercial"}, "viewer", "users", Access::Write, Project::None, kForbidden},
      {"viewer outside the project", {"commercial"}, "viewer", "boq", Access::Write, Project::Other, kReadOnly},
      {"viewer reads outside the project", {"commercial"}, "viewer", "boq", Access::Read, Project::Other, kNotMember},
  };
  const int32_t other = add_project("P-OTHER");
  // An administrator's access comes from the role's rows, not from being admin.
  exec(
      "DELETE FROM role_modules WHERE module = 'schedule_import' "
      "AND role_id = (SELECT id FROM roles WHERE key = 'admin')");
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const int32_t user = add_user({"user" + std::to_string(++n), c.roles, c.edition});
    const int32_t mine = add_project("P-" + std::to_string(n));
    add_member(mine, user);
    int32_t project = 0;
    switch (c.project) {
      case Project::None: break;
      case Project::Member: project = mine; break;
      case Project::Other: project = other; break;
      case Project::Missing: project = 999999; break;
    }
    const Session s = session_of(user);
    auto conn = db();
    const std::optional<WindowKey> window = enum_from_text<WindowKey>(c.module);
    ASSERT_TRUE(window) << c.module;
    auto e = check_module_access(conn.get(), s, *window, c.required, c.project != Project::None, project);
    EXPECT_EQ(e ? describe_auth_error(*e) : "", c.expected);
    if (e) {
      EXPECT_EQ(command_error_from_auth(*e).kind, ErrorKind::Forbidden);
    }
  }
}

TEST_F(AccessTest, OnlyTheExactAdminKeyMakesAnAdministrator) {
  exec("INSERT INTO roles (key, name, sort) VALUES ('Admin', 'Look-alike', 7), ('admin ', 'Trailing', 8)");
  const int32_t user = add_user({"lookalike", {"Admin", "admin "}});
  const Session s = session_of(user);
  EXPECT_FALSE(s.is_admin);
  EXPECT_TRUE(s.modules.empty());
  EXPECT_TRUE(session_of(add_admin()).is_admin);
}

TEST_F(AccessTest, SessionJsonTakesTheHighestAccessAndRolesInTheirOrder) {
  exec("INSERT INTO role_modules (role_id, module, access) SELECT id, 'users', 'read' FROM roles WHERE key = 'site'");
  const int32_t id = add_user({"mixed", {"site", "payment"}, "viewer", true, "Mixed User"});
  exec("UPDATE users SET must_change_password = 1 WHERE username = 'mixed'");
  sign_in_as(id);
  auto e = call("current_session");
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  const Json& s = e.value;
  std::vector<std::string> keys;
  for (auto it = s.begin(); it != s.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"userId", "username", "name", "edition", "isAdmin", "roles",
                                            "mustChangePassword", "modules"}));
  EXPECT_EQ(s["userId"], id);
  EXPECT_EQ(s["name"], "Mixed User");
  EXPECT_EQ(s["edition"], "viewer");
  EXPECT_EQ(s["isAdmin"], false);
  EXPECT_EQ(s["roles"], Json::array({"payment", "site"}));  // by the roles' sort
  EXPECT_EQ(s["mustChangePassword"], true);
  // payment writes measurement and site writes it too; site reads projects,
  // payment reads it; payment writes expenses, site writes them.
  EXPECT_EQ(s["modules"]["measurement"], "write");
  EXPECT_EQ(s["modules"]["projects"], "read");
  EXPECT_EQ(s["modules"]["users"], "read");
  EXPECT_FALSE(s["modules"].contains("codes"));
  // A viewer keeps the written levels; only writes are refused.
  EXPECT_EQ(s["modules"]["boq"], "write");

  const int32_t none = add_user({"nobody", {}});
  sign_in_as(none);
  auto empty = call("current_session");
  ASSERT_TRUE(is_ok(empty));
  EXPECT_EQ(empty.value["roles"], Json::array());
  EXPECT_EQ(empty.value["modules"], Json::object());
  EXPECT_EQ(call("list_users").value["message"], kForbidden);
}

TEST_F(AccessTest, CommandsOfTheUsersWindowApplyTheRuleWithoutAProject) {
  // site gets read on users, so it may list but not change.
  exec("INSERT INTO role_modules (role_id, module, access) SELECT id, 'users', 'read' FROM roles WHERE key = 'site'");
  const int32_t admin = add_admin();
  const int32_t reader = add_user({"reader", {"site"}});
  const int32_t viewer_admin = add_user({"viewadmin", {"admin"}, "viewer"});
  const int32_t commercial = add_user({"commercial", {"commercial"}});
  const int32_t payment = add_user({"payment", {"payment"}});
  const int32_t estimator = add_user({"estimator", {"estimator"}});
  const int32_t viewer_estimator = add_user({"viewest", {"estimator"}, "viewer"});

  const JsonIn input = {
      {"name", "New"}, {"username", "new.user"}, {"edition", "full"}, {"active", true}, {"roles", {"site"}}};
  struct Case {
    int32_t user;
    const char* command;
    JsonIn args;
    const char* expected;  // "" = allowed
  } cases[] = {
      {admin, "list_users", JsonIn::object(), ""},
      {reader, "list_users", JsonIn::object(), ""},
      {viewer_admin, "list_users", JsonIn::object(), ""},
      {commercial, "list_users", JsonIn::object(), kForbidden},
      {reader, "list_roles", JsonIn::object(), ""},
      {viewer_admin, "list_roles", JsonIn::object(), ""},
      {commercial, "list_roles", JsonIn::object(), kForbidden},
      {reader, "set_role_access", {{"roleId", 1}, {"module", "boq"}, {"access", "read"}}, kForbidden},
      {viewer_admin, "set_role_access", {{"roleId", 1}, {"module", "boq"}, {"access", "read"}}, kReadOnly},
      {reader, "create_user", {{"input", input}, {"tempPassword", "temporary-1"}}, kForbidden},
      {viewer_admin, "create_user", {{"input", input}, {"tempPassword", "temporary-1"}}, kReadOnly},
      {reader, "update_user", {{"id", admin}, {"input", input}}, kForbidden},
      {viewer_admin, "update_user", {{"id", admin}, {"input", input}}, kReadOnly},
      {reader, "reset_user_password", {{"id", admin}, {"tempPassword", "temporary-1"}}, kForbidden},
      {viewer_admin, "reset_user_password", {{"id", admin}, {"tempPassword", "temporary-1"}}, kReadOnly},
      {estimator, "user_directory", JsonIn::object(), ""},
      {payment, "user_directory", JsonIn::object(), kForbidden},
      {viewer_estimator, "user_directory", JsonIn::object(), kReadOnly},
      {viewer_admin, "user_directory", JsonIn::object(), kReadOnly},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " as user " + std::to_string(c.user));
    sign_in_as(c.user);
    auto e = call(c.command, c.args);
    if (*c.expected == '\0') {
      EXPECT_TRUE(is_ok(e)) << message_of(e);
    } else {
      EXPECT_EQ(kind_of(e), "forbidden");
      EXPECT_EQ(message_of(e), c.expected);
    }
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events"), 0);
}

TEST_F(AccessTest, TheGateSignsOutInactiveAndDeletedUsers) {
  for (const char* change :
       {"UPDATE users SET active = 0 WHERE id = ?", "UPDATE users SET deleted_at = 'x' WHERE id = ?"}) {
    SCOPED_TRACE(change);
    const int32_t admin = add_admin("admin" + std::to_string(count("SELECT COUNT(*) FROM users")));
    sign_in_as(admin);
    ASSERT_TRUE(is_ok(call("list_users")));
    std::string sql = change;
    sql.replace(sql.find('?'), 1, std::to_string(admin));
    exec(sql);
    auto e = call("list_users");
    EXPECT_EQ(kind_of(e), "notLoggedIn");
    EXPECT_EQ(message_of(e), "Please log in.");
    EXPECT_FALSE(read_session(state).user_id.has_value());
    EXPECT_EQ(message_of(call("list_users")), "Please log in.");
  }
}

TEST_F(AccessTest, CurrentSessionAnswersNullWhereTheGateWouldRefuse) {
  EXPECT_TRUE(is_ok(call("current_session")));
  EXPECT_TRUE(call("current_session").value.is_null());

  const int32_t admin = add_admin();
  sign_in_as(admin);
  ASSERT_EQ(call("current_session").value["username"], "admin");

  ASSERT_TRUE(is_ok(call("lock_session")));
  EXPECT_TRUE(call("current_session").value.is_null());
  EXPECT_EQ(message_of(call("list_users")), "Please log in.");
  EXPECT_EQ(read_session(state).user_id, admin);  // the lock keeps the user

  sign_in_as(admin);
  exec("UPDATE users SET active = 0");
  EXPECT_TRUE(call("current_session").value.is_null());
  EXPECT_FALSE(read_session(state).user_id.has_value());
}

TEST_F(AccessTest, ALockedSlotIsTestedBeforeTheWorkspace) {
  const int32_t admin = add_admin();
  sign_in_as(admin);
  close_workspace_db(state);
  sign_in_as(admin);
  EXPECT_EQ(kind_of(call("list_users")), "noWorkspace");
  EXPECT_EQ(message_of(call("list_users")), "No workspace is open.");
  EXPECT_TRUE(call("current_session").value.is_null());
  ASSERT_TRUE(is_ok(call("lock_session")));
  EXPECT_EQ(message_of(call("list_users")), "Please log in.");
}

}  // namespace
}  // namespace corvane::testing
