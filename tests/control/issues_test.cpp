// The issues list and the users' update of an issue through the dispatcher:
// list order, status transitions and their closing columns, refusals in their
// order, and the update standing or falling with its audit event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/control_fixture.h"

namespace corvane::testing {
namespace {

// Rows are planted and read back with SQL, while updates and listings go through the dispatcher. A
// test can thus start from any status or date and compare the stored columns with what the command
// answered.
class IssuesTest : public ControlFixture {
 protected:
  struct Issue {
    std::string key = "cpi";
    std::string status = "open";
    std::string level = "warn";
    std::string created_at = "2026-01-01T00:00:00+00:00";
    std::optional<std::string> closed_at{};
  };
  // The key doubles as the title and created_at as updated_at, so a test names just the fields it
  // cares about. Returns the new row's id.
  int32_t add_issue(const Issue& i) {
    return insert(
        "INSERT INTO issues (uuid, project_id, key, kind, level, title, detail, status, created_at, updated_at, "
        "closed_at) VALUES (?1, ?2, ?3, 'performance', ?4, ?3, '', ?5, ?6, ?6, ?7)",
        new_ulid(), project, i.key, i.level, i.status, i.created_at, i.closed_at);
  }
  // Without an assignee the argument is left out altogether, and the update then clears whoever
  // was assigned. The note is sent every time, empty by default.
  Envelope update(int32_t id, const std::string& status, std::optional<int32_t> assignee = std::nullopt,
                  const std::string& note = "") {
    JsonIn args = {{"id", id}, {"status", status}, {"note", note}};
    if (assignee) args["assigneeId"] = *assignee;
    return call("update_issue", args);
  }
  Json list() {
    auto r = call("list_issues", {{"projectId", project}});
    // EXPECT is used because ASSERT cannot return from a function that yields a value. A refused
    // call is reported here and the test runs on.
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return r.value;
  }
  // status|assignee|closed_at|closed_by|note of the stored row.
  std::string stored(int32_t id) {
    // In SQLite, joining NULL with || makes the whole result NULL, so each nullable column is
    // given a visible word first.
    return scalar(
        "SELECT status || '|' || IFNULL(assignee_id, 'NULL') || '|' || IFNULL(closed_at, 'NULL') || '|' || "
        "IFNULL(closed_by, 'NULL') || '|' || note FROM issues WHERE id = ?1",
        id);
  }
  // Reads the newest issue event by id. An event stored without a before state shows as "none".
  std::string last_audit() {
    return scalar(
        "SELECT entity_id || '|' || action || '|' || IFNULL(before, 'none') || '|' || after FROM "
        "audit_events WHERE entity = 'issue' ORDER BY id DESC LIMIT 1");
  }
  // Fixes the clock to a full hour of 1 March 2026, so timestamps can be compared as exact text.
  void at(int hour) { set_test_clock(make_utc_time(2026, 3, 1, hour, 0, 0)); }
};

TEST_F(IssuesTest, ListsActiveFirstThenBySeverityThenNewest) {
  // A project without issues lists as an empty array, not as null.
  EXPECT_EQ(list().dump(), "[]");
  add_issue({.key = "closed", .status = "closed", .created_at = "2026-01-01T00:00:00+00:00"});
  add_issue({.key = "open-warn", .created_at = "2026-01-03T00:00:00+00:00"});
  add_issue({.key = "assigned-info", .status = "assigned", .level = "info"});
  // This issue has the oldest date of the open ones and still comes first, so severity outranks
  // age. In the same way "assigned-info" precedes the resolved warning, so being active outranks
  // severity.
  add_issue({.key = "open-bad", .level = "bad", .created_at = "2026-01-01T00:00:00+00:00"});
  add_issue({.key = "resolved", .status = "resolved", .created_at = "2026-01-02T00:00:00+00:00"});
  add_issue({.key = "open-warn-older", .created_at = "2026-01-02T00:00:00+00:00"});
  // Same level and same time as the issue before it: the tie falls in order of insertion.
  add_issue({.key = "open-warn-tie", .created_at = "2026-01-02T00:00:00+00:00"});
  std::vector<std::string> keys;
  for (const auto& i : list()) keys.push_back(i["key"]);
  EXPECT_EQ(keys, (std::vector<std::string>{"open-bad", "open-warn", "open-warn-older", "open-warn-tie",
                                            "assigned-info", "resolved", "closed"}));
}

// One issue is taken through the steps in turn, each starting from the row the previous one left.
TEST_F(IssuesTest, TheStatusSettlesAndTheClosingColumnsFollowIt) {
  const int32_t user = create_user("qs", {"commercial"}, "full", "Quinn Surveyor");
  sign_in_admin();
  const std::string u = std::to_string(user), a = std::to_string(admin_id);
  const int32_t id = add_issue({});
  const std::string t1 = "2026-03-01T03:00:00+00:00";  // the resolving step
  struct Step {
    const char* status;
    std::optional<int32_t> assignee;
    std::string stored;
    std::string audit;
  };
  // "open" with an assignee is stored as "assigned", but "assigned" without one stays as it is.
  // Resolving fills the closing time and user, closing afterwards keeps that time, and reopening
  // clears both. The audit text records the settled status, not the one asked for.
  const Step steps[] = {
      {"open", user, "assigned|" + u + "|NULL|NULL|n", R"({"assignee":)" + u + R"(,"status":"assigned"})"},
      {"assigned", std::nullopt, "assigned|NULL|NULL|NULL|n", R"({"assignee":null,"status":"assigned"})"},
      {"resolved", std::nullopt, "resolved|NULL|" + t1 + "|" + a + "|n", R"({"assignee":null,"status":"resolved"})"},
      {"closed", user, "closed|" + u + "|" + t1 + "|" + a + "|n", R"({"assignee":)" + u + R"(,"status":"closed"})"},
      {"open", std::nullopt, "open|NULL|NULL|NULL|n", R"({"assignee":null,"status":"open"})"},
  };
  // Step n runs at hour n, which makes the resolving step the one at 03:00. Moving a step before
  // it means changing t1 as well.
  int hour = 1;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.stored);
    at(hour++);
    auto r = update(id, s.status, s.assignee, "n");
    ASSERT_TRUE(is_ok(r)) << message_of(r);
    // A successful update answers with null, so the effect has to be read from the row.
    EXPECT_EQ(r.value, nullptr);
    EXPECT_EQ(stored(id), s.stored);
    EXPECT_EQ(last_audit(), std::to_string(id) + "|update|none|" + s.audit);
  }
  EXPECT_EQ(list()[0]["closedAt"], nullptr);
}

TEST_F(IssuesTest, ALaterCloseKeepsTheFirstClosingTimeAndNamesItsUser) {
  const int32_t id = add_issue({});
  const int32_t other = create_user("closer", {"commercial"});
  // The second user must belong to the project, since the closing update below is made under that
  // login.
  add_member(project, other);
  sign_in_admin();
  at(1);
  ASSERT_TRUE(is_ok(update(id, "resolved")));
  sign_in("closer");
  at(2);
  ASSERT_TRUE(is_ok(update(id, "closed", std::nullopt, "  kept as typed \n")));
  // The time is still 01:00 from the resolve, while closed_by now names the user who closed at
  // 02:00. The note keeps its blanks and line break, so nothing trims it.
  EXPECT_EQ(stored(id), "closed|NULL|2026-03-01T01:00:00+00:00|" + std::to_string(other) + "|  kept as typed \n");
}

TEST_F(IssuesTest, TheAssigneesNameShowsWhateverBecameOfTheUser) {
  const int32_t gone = create_user("gone", {"site"}, "full", "Gail Gone");
  sign_in_admin();
  const int32_t id = add_issue({});
  // Taken before the assignment and compared at the end: updating an issue must not move this
  // number.
  const int32_t version_before = version();
  ASSERT_TRUE(is_ok(update(id, "assigned", gone)));
  // The user is both deactivated and marked deleted by SQL, after the assignment. The list must
  // therefore find the name without filtering on either column.
  exec("UPDATE users SET active = 0, deleted_at = '2026-01-01T00:00:00+00:00' WHERE id = " + std::to_string(gone));
  EXPECT_EQ(list()[0]["assignee"], "Gail Gone");
  EXPECT_EQ(list()[0]["assigneeId"], gone);
  EXPECT_EQ(version(), version_before);
}

TEST_F(IssuesTest, RefusalsLeaveTheIssueAsItWas) {
  const int32_t id = add_issue({});
  const std::string before = stored(id);
  struct Case {
    const char* name;
    int32_t issue;
    std::string status;
    std::optional<int32_t> assignee;
    std::string message;
  };
  // Statuses are matched exactly, with no trimming or change of case. The row for user 9999 has a
  // valid status, so what refuses it is the assignee lookup.
  const Case cases[] = {
      {"unknown issue", id + 100, "open", std::nullopt, "Issue not found."},
      {"letter case", id, "Open", std::nullopt, "Choose a status."},
      {"blanks", id, " open", std::nullopt, "Choose a status."},
      {"no such user", id, "assigned", 9999, "User not found."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(message_of(update(c.issue, c.status, c.assignee)), c.message);
    // Compared after each refusal, so a partial write would show at the case that caused it.
    EXPECT_EQ(stored(id), before);
  }
  // A reader is refused before the status is looked at; an unknown issue is
  // reported before access.
  sign_in_member("reader", {"cost"}, "viewer");
  EXPECT_EQ(message_of(update(id, "nonsense")), "This edition is read-only.");
  sign_in_member("payqs", {"payment"});
  EXPECT_EQ(message_of(update(id + 100, "open")), "Issue not found.");
  // The same user may not even list the issues, which shows that "Issue not found." above was
  // given to someone without access.
  EXPECT_EQ(message_of(call("list_issues", {{"projectId", project}})), "You do not have permission to do this.");
}

TEST_F(IssuesTest, AFailedAuditEventUndoesTheUpdate) {
  const int32_t id = add_issue({});
  const std::string before = stored(id);
  // Called after the issue is planted and its row noted, so the update is the one step that meets
  // the refusal. The status change must be undone together with the event that could not be
  // written.
  refuse_audit_rows();
  EXPECT_EQ(kind_of(update(id, "closed")), "database");
  EXPECT_EQ(stored(id), before);
}

}  // namespace
}  // namespace corvane::testing
