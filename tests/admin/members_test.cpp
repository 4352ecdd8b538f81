// Project members: the list, its order, and the replacement that keeps the
// caller's own row and the owner, adds everyone else as "member" and fails
// whole.
#include <gtest/gtest.h>

#include "support/project_fixture.h"

namespace corvane::testing {
namespace {

// Replaces and lists the members of one project through the commands, then compares the list and
// the project_members audit rows with what was sent. SetUp makes the project and two further
// users; set() and members() act on whatever project holds at that moment and as the user signed
// in last. A test therefore changes the outcome by calling sign_in or by pointing project at
// another one.
class MembersTest : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    project = create_project("M");
    // The display names decide the list order: 'Z' is 0x5A and 'a' is 0x61, so Zed comes before
    // adam in byte order, while an order blind to case would swap them.
    zed = create_user("zed", {"estimator"}, "full", "Zed");
    adam = create_user("adam", {"payment"}, "full", "adam");
  }
  // "username:role" in list order.
  std::vector<std::string> members() {
    auto r = call("list_project_members", {{"id", project}});
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    std::vector<std::string> out;
    for (const auto& m : r.value) out.push_back(m["username"].get<std::string>() + ":" + m["role"].get<std::string>());
    return out;
  }
  // Hands back the reply unchecked, because many tests expect a refusal.
  Envelope set(const JsonIn& ids) { return call("set_project_members", {{"id", project}, {"userIds", ids}}); }
  // The column name is pasted into the SQL, so it has to be a literal from the test. The highest
  // id is the newest event.
  std::string last_audit(const char* column) {
    return scalar(std::string("SELECT ") + column +
                  " FROM audit_events WHERE entity = 'project_members' ORDER BY id DESC LIMIT 1");
  }

  int32_t zed = 0, adam = 0;
};

TEST_F(MembersTest, ReplacingKeepsTheCallerAndListsByNameInByteOrder) {
  // adam is sent twice and the caller not at all; the duplicate gives one row and the caller's row
  // stays.
  auto r = set(JsonIn::array({adam, zed, adam}));
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  EXPECT_TRUE(r.value.is_null());
  EXPECT_EQ(members(), (std::vector<std::string>{"admin:owner", "zed:member", "adam:member"}));
  EXPECT_EQ(last_audit("before"), "[" + std::to_string(admin_id) + "]");
  // The audit keeps the list as it was sent, duplicate included and without the caller, so it can
  // differ from the members stored.
  EXPECT_EQ(last_audit("after"),
            "[" + std::to_string(adam) + "," + std::to_string(zed) + "," + std::to_string(adam) + "]");
  EXPECT_EQ(last_audit("project_id"), std::to_string(project));

  ASSERT_TRUE(is_ok(set(JsonIn::array())));
  EXPECT_EQ(members(), (std::vector<std::string>{"admin:owner"}));
  EXPECT_EQ(last_audit("after"), "[]");
  // Sending the caller's own id must not turn the owner into a plain member.
  ASSERT_TRUE(is_ok(set(JsonIn::array({admin_id}))));
  EXPECT_EQ(members(), (std::vector<std::string>{"admin:owner"}));
  // Three replacements have gone through and the project is still at version 1, so an editor
  // holding that version meets no conflict.
  EXPECT_EQ(call("project_version_of", {{"projectId", project}}).value, 1);
}

TEST_F(MembersTest, AnUnknownUserUndoesTheWholeReplacement) {
  ASSERT_TRUE(is_ok(set(JsonIn::array({zed}))));
  // The valid id comes first, so a replacement kept up to the point of failure would show adam in
  // the list.
  auto r = set(JsonIn::array({adam, 9999}));
  EXPECT_EQ(kind_of(r), "notFound");
  EXPECT_EQ(message_of(r), "User not found.");
  EXPECT_EQ(members(), (std::vector<std::string>{"admin:owner", "zed:member"}));
  // The one event belongs to the first replacement.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events WHERE entity = 'project_members'"), 1);
}

// A project always keeps an owner: a replacement by someone else that would
// leave it none, an empty list included, is refused and changes nothing; an
// owner sent again stays owner.
TEST_F(MembersTest, AProjectKeepsItsOwner) {
  sign_in("zed");
  const int32_t own = create_project("Z");
  sign_in_admin();
  // members() and set() now work on zed's project, which the administrator may read and change
  // without being a member.
  project = own;
  EXPECT_EQ(members(), (std::vector<std::string>{"zed:owner"}));
  const int64_t audits = count("SELECT COUNT(*) FROM audit_events WHERE entity = 'project_members'");
  // None of the three lists holds zed, and the administrator's own id does not make up for the
  // missing owner.
  for (const JsonIn& ids : {JsonIn::array(), JsonIn::array({adam}), JsonIn::array({admin_id})}) {
    auto r = set(ids);
    EXPECT_EQ(kind_of(r), "invalid") << ids.dump();
    // The message uses the display name Zed, not the username zed.
    EXPECT_EQ(message_of(r), "A project keeps its owner: keep Zed among its members.") << ids.dump();
    EXPECT_EQ(members(), (std::vector<std::string>{"zed:owner"}));
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events WHERE entity = 'project_members'"), audits);
  // The administrator is no member here and gets no row, even when sent.
  ASSERT_TRUE(is_ok(set(JsonIn::array({adam, zed, admin_id}))));
  EXPECT_EQ(members(), (std::vector<std::string>{"zed:owner", "adam:member"}));
  // The owner may leave others out; a project whose owner was deleted takes any list.
  sign_in("zed");
  // Here the caller is the owner, whose own row stays, so even an empty list leaves the project
  // owned.
  ASSERT_TRUE(is_ok(set(JsonIn::array())));
  EXPECT_EQ(members(), (std::vector<std::string>{"zed:owner"}));
  // Once the owner is deleted, a list without them is accepted.
  exec("UPDATE users SET deleted_at = '2026-01-01T00:00:00+00:00' WHERE id = " + std::to_string(zed));
  sign_in_admin();
  EXPECT_TRUE(is_ok(set(JsonIn::array({adam}))));
}

TEST_F(MembersTest, AMemberWhoLeavesThemselvesOutStays) {
  ASSERT_TRUE(is_ok(set(JsonIn::array({zed}))));
  sign_in("zed");
  // Two rules meet: zed stays as the caller although not sent, and admin is sent and stays owner
  // rather than becoming a member.
  ASSERT_TRUE(is_ok(set(JsonIn::array({adam, admin_id}))));
  EXPECT_EQ(members(), (std::vector<std::string>{"admin:owner", "zed:member", "adam:member"}));
}

TEST_F(MembersTest, DeletedUsersAreLeftOutAndCannotBeAdded) {
  ASSERT_TRUE(is_ok(set(JsonIn::array({zed, adam}))));
  exec("UPDATE users SET deleted_at = '2026-01-01T00:00:00+00:00' WHERE id = " + std::to_string(adam));
  EXPECT_EQ(members(), (std::vector<std::string>{"admin:owner", "zed:member"}));
  // A deleted user is answered like an unknown id.
  EXPECT_EQ(message_of(set(JsonIn::array({adam}))), "User not found.");
  ASSERT_TRUE(is_ok(set(JsonIn::array({zed}))));
  // The state before names live members only, so adam is missing from it.
  EXPECT_EQ(last_audit("before"), "[" + std::to_string(admin_id) + "," + std::to_string(zed) + "]");
  // Counts the table itself, because the list would hide a row of a deleted user anyway.
  EXPECT_EQ(count("SELECT COUNT(*) FROM project_members WHERE user_id = " + std::to_string(adam)), 0);
}

TEST_F(MembersTest, AccessIsCheckedBeforeAnythingIsRead) {
  sign_in("zed");
  EXPECT_EQ(message_of(call("list_project_members", {{"id", project}})), "You are not a member of this project.");
  EXPECT_EQ(message_of(set(JsonIn::array({zed}))), "You are not a member of this project.");
  sign_in_admin();
  ASSERT_TRUE(is_ok(set(JsonIn::array({adam}))));
  sign_in("adam");  // read access to projects only
  EXPECT_EQ(members().size(), 2u);
  // adam is a member, so reading works, but the payment role may not change members. The list also
  // lacks the owner, and the permission is what gets reported.
  EXPECT_EQ(message_of(set(JsonIn::array({adam}))), "You do not have permission to do this.");
}

TEST_F(MembersTest, AFailedAuditLeavesTheMembersAsTheyWere) {
  ASSERT_TRUE(is_ok(set(JsonIn::array({zed}))));
  // Called after the first replacement, which needs its own audit row to go through.
  refuse_audit_rows();
  EXPECT_EQ(message_of(set(JsonIn::array({adam}))), "audit refused");
  EXPECT_EQ(members(), (std::vector<std::string>{"admin:owner", "zed:member"}));
}

}  // namespace
}  // namespace corvane::testing
