// Roles and their access per window: the seven roles a workspace starts with
// and the one change the system allows, a role's level on one window.
#include <gtest/gtest.h>

#include "app/modules.h"
#include "support/auth_fixture.h"

namespace corvane::testing {
namespace {

// Starts each test signed in as a fresh administrator. Changes go through the real command in
// set_access, while role_id and access_of read the tables directly, so a test can compare what a
// command answered with what was stored.
class RolesTest : public AuthFixture {
 protected:
  void SetUp() override {
    AuthFixture::SetUp();
    admin = add_admin();
    sign_in_as(admin);
  }
  // The role and the access are raw JSON rather than typed values, so a test can also send unknown
  // ids and malformed levels through the same path as good ones.
  Envelope set_access(const JsonIn& role, const std::string& module, const JsonIn& access) {
    return call("set_role_access", {{"roleId", role}, {"module", module}, {"access", access}});
  }
  int32_t role_id(const std::string& key) {
    return static_cast<int32_t>(count("SELECT id FROM roles WHERE key = '" + key + "'"));
  }
  // A missing row reads as "none", and so does a row that stores 'none'. A test that needs to tell
  // the two apart has to count rows or look at the audit text.
  std::string access_of(const std::string& key, const std::string& module) {
    return scalar(
        "SELECT IFNULL((SELECT access FROM role_modules rm JOIN roles r ON r.id = rm.role_id "
        "WHERE r.key = '" +
        key + "' AND rm.module = '" + module + "'), 'none')");
  }
  int32_t admin = 0;
};

TEST_F(RolesTest, ANewWorkspaceHasTheSevenSystemRoles) {
  using Levels = std::map<std::string, std::string>;
  // The read keys are applied after the write keys, so a key given in both lists would end up as
  // "read".
  auto levels = [](std::initializer_list<const char*> write, std::initializer_list<const char*> read) {
    Levels m;
    for (const char* k : write) m[k] = "write";
    for (const char* k : read) m[k] = "read";
    return m;
  };
  // Built from kModuleKeys, so a new window joins the expectation for admin and commercial by
  // itself. The other five roles are spelled out below and need editing by hand when their windows
  // change.
  Levels all, all_but_users;
  for (auto key : kModuleKeys) {
    all[std::string(key)] = "write";
    if (key != "users") all_but_users[std::string(key)] = "write";
  }
  // The order of this table matters, because each entry is compared with the entry at the same
  // position in the list_roles answer.
  const std::vector<std::tuple<std::string, std::string, Levels>> expected = {
      {"admin", "Administrator (all modules)", all},
      {"estimator", "Estimator (pre-contract)",
       levels({"projects", "project_from_documents", "takeover", "codes", "tender", "rate_analysis", "quotations",
               "boq_pricing", "boq", "bills", "reports", "ask_ai"},
              {"role_checklist", "user_guide"})},
      {"commercial", "Commercial / contracts manager", all_but_users},
      {"payment", "Payment QS (interim payments)",
       levels({"boq", "bills", "measurement", "attendance", "expenses", "valuation_basis", "ipc_calendar",
               "qs_calendar", "payment_applications", "milestone_payments", "engineering_bill", "ps_sums",
               "payment_log", "subcontractors", "variations", "dashboard", "reports"},
              {"projects", "role_checklist", "user_guide"})},
      {"subcon", "Subcontract QS",
       levels({"measurement", "subcontractors", "reports"},
              {"projects", "payment_applications", "role_checklist", "user_guide"})},
      {"cost", "Cost controller",
       levels({"boq", "expenses", "dashboard", "cvr", "curves", "cost_report", "thresholds"},
              {"projects", "payment_applications", "role_checklist", "user_guide"})},
      {"site", "Site engineer (progress only)",
       levels({"measurement", "attendance", "expenses"}, {"projects", "role_checklist", "user_guide"})},
  };
  auto e = call("list_roles");
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  // This has to stop the test on a mismatch, since the loop below indexes the answer by the size
  // of the expected table.
  ASSERT_EQ(e.value.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const auto& [key, name, modules] = expected[i];
    const Json& role = e.value[i];
    // The member names are collected in the order the answer holds them, so the comparison fails
    // on a changed order as well as on a missing or extra member.
    std::vector<std::string> members;
    for (auto it = role.begin(); it != role.end(); ++it) members.push_back(it.key());
    EXPECT_EQ(members, (std::vector<std::string>{"id", "key", "name", "modules"}));
    EXPECT_EQ(role["key"], key);
    EXPECT_EQ(role["name"], name);
    EXPECT_EQ(role["id"], role_id(key));
    // Comparing whole maps catches a window too many as well as one missing. The order of the
    // windows plays no part, because std::map sorts its keys.
    EXPECT_EQ(role["modules"].get<Levels>(), modules) << key;
  }
}

TEST_F(RolesTest, SettingALevelWritesTheRowAndAuditsBeforeAndAfter) {
  const int32_t site = role_id("site");
  // The steps build on each other and can't be reordered. Site starts without a level on boq, so
  // the first "before" is null; after that each "before" is the level the previous boq step set:
  // read, write, write. The codes step shows that "none" on a window without a level is still
  // recorded, as null then none.
  struct Step {
    const char* module;
    JsonIn access;
    const char* stored;
    const char* audit;  // before then after
  } steps[] = {
      {"boq", "read", "read", R"({"access":null,"module":"boq"}|{"access":"read","module":"boq"})"},
      {"boq", {{"write", nullptr}}, "write", R"({"access":"read","module":"boq"}|{"access":"write","module":"boq"})"},
      {"boq", "write", "write", R"({"access":"write","module":"boq"}|{"access":"write","module":"boq"})"},
      {"boq", "none", "none", R"({"access":"write","module":"boq"}|{"access":"none","module":"boq"})"},
      {"codes", {{"none", nullptr}}, "none", R"({"access":null,"module":"codes"}|{"access":"none","module":"codes"})"},
  };
  for (const auto& s : steps) {
    auto e = set_access(site, s.module, s.access);
    ASSERT_TRUE(is_ok(e)) << message_of(e);
    EXPECT_TRUE(e.value.is_null());
    EXPECT_EQ(access_of("site", s.module), s.stored);
    // In SQL, joining with NULL gives NULL, so this text matches only if both columns are filled.
    // A missing level therefore has to be stored as JSON with a null member, not as an empty
    // column.
    EXPECT_EQ(scalar("SELECT before || '|' || after FROM audit_events WHERE entity = 'role' AND action = "
                     "'set_access' AND entity_id = " +
                     std::to_string(site) + " ORDER BY id DESC LIMIT 1"),
              s.audit);
  }
  // Five steps give five rows, so setting write over write is audited too. The filter on user_id
  // also checks that the rows name the administrator who made the changes.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events WHERE user_id = " + std::to_string(admin)), 5);
}

TEST_F(RolesTest, RefusalsComeInOrderAndChangeNothing) {
  // Cases with two things wrong fix the order of the checks: role 999 with window "nowhere"
  // answers about the window, and role 999 with "boq" gets as far as the role lookup. "Users" and
  // "boq " show that window keys are matched exactly, without folding case or trimming.
  struct Case {
    JsonIn role;
    const char* module;
    const char* access;
    const char* kind;
    const char* expected;
  } cases[] = {
      {role_id("site"), "Users", "read", "invalid", "Unknown window."},
      {role_id("site"), "boq ", "read", "invalid", "Unknown window."},
      {999, "nowhere", "read", "invalid", "Unknown window."},
      {999, "boq", "read", "notFound", "Access profile not found."},
      {role_id("admin"), "users", "read", "invalid",
       "The Administrator profile must keep access to Users & access profiles."},
      {role_id("admin"), "users", "none", "invalid",
       "The Administrator profile must keep access to Users & access profiles."},
  };
  for (const auto& c : cases) {
    auto e = set_access(c.role, c.module, c.access);
    EXPECT_EQ(kind_of(e), c.kind) << c.expected;
    EXPECT_EQ(message_of(e), c.expected);
  }
  // These checks have to come before the accepted calls further down, which change the stored
  // levels.
  EXPECT_EQ(access_of("admin", "users"), "write");
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events"), 0);
  // The five roles spelled out in the first test hold 14 + 20 + 7 + 11 + 6 = 58 levels. The other
  // 81 belong to admin with 41 windows and commercial with 40, so the number moves whenever a
  // window or a starting level is added.
  EXPECT_EQ(count("SELECT COUNT(*) FROM role_modules"), 139);

  // The Administrator role may lose any other window, and keep users at write.
  EXPECT_TRUE(is_ok(set_access(role_id("admin"), "users", "write")));
  EXPECT_TRUE(is_ok(set_access(role_id("admin"), "boq", "none")));
  EXPECT_EQ(access_of("admin", "boq"), "none");
}

TEST_F(RolesTest, TheAccessArgumentIsATextOrAOneMemberObject) {
  for (const JsonIn& bad :
       {JsonIn("READ"), JsonIn("admin"), JsonIn(1), JsonIn(nullptr), JsonIn::object(),
        JsonIn({{"read", nullptr}, {"write", nullptr}}), JsonIn({{"read", 1}}), JsonIn({{"Read", nullptr}})}) {
    auto e = set_access(role_id("site"), "boq", bad);
    // A rejected call carries a plain string as its value, which the next line reads. Stopping
    // here avoids reading a string out of some other kind of answer.
    ASSERT_EQ(e.kind, Envelope::Kind::Rejected) << bad.dump();
    EXPECT_TRUE(e.value.get<std::string>().starts_with("invalid args `access` for command `set_role_access`: "));
  }
  EXPECT_EQ(access_of("site", "boq"), "none");
  EXPECT_TRUE(is_ok(set_access(role_id("site"), "boq", {{"read", nullptr}})));
  EXPECT_EQ(access_of("site", "boq"), "read");
}

TEST_F(RolesTest, AChangeAppliesFromTheNextCommandOfEveryHolder) {
  const int32_t site_user = add_user({"sam", {"site"}});
  ASSERT_TRUE(is_ok(set_access(role_id("site"), "boq", "read")));
  sign_in_as(site_user);
  EXPECT_EQ(call("current_session").value["modules"]["boq"], "read");

  // A role that loses its last window lists with an empty modules object.
  sign_in_as(admin);
  // These are the six windows site starts with plus boq, which was granted above. Leaving one out
  // would keep the modules object from becoming empty.
  for (const char* m : {"measurement", "attendance", "expenses", "projects", "role_checklist", "user_guide", "boq"})
    ASSERT_TRUE(is_ok(set_access(role_id("site"), m, "none"))) << m;
  // Site is the seventh role in list order, hence index 6.
  EXPECT_EQ(call("list_roles").value[6]["modules"], Json::object());
  sign_in_as(site_user);
  EXPECT_EQ(call("current_session").value["modules"], Json::object());
}

// Site starts with write on measurement. Finding it unchanged shows that the new level and its
// audit row are kept or dropped together.
TEST_F(RolesTest, AChangeWhoseAuditRowFailsIsNotKept) {
  refuse_audit_rows();
  auto e = set_access(role_id("site"), "measurement", "none");
  EXPECT_EQ(kind_of(e), "database");
  EXPECT_EQ(message_of(e), "audit refused");
  EXPECT_EQ(access_of("site", "measurement"), "write");
}

}  // namespace
}  // namespace corvane::testing
