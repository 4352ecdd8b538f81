// The refresh of issues through the dispatcher, with pending variations as
// the source that comes and goes: creation, refresh, the sweep, reopening,
// closed issues left to their users, sources the caller cannot read, and a
// failing write leaving nothing of the run.
#include <gtest/gtest.h>

#include <string>

#include "support/control_fixture.h"

namespace corvane::testing {
namespace {

// Drives refresh_issues against real rows, moving the clock by an hour between runs. Each hour
// thus marks in the timestamps which run last wrote an issue.
class RefreshIssuesTest : public ControlFixture {
 protected:
  void SetUp() override {
    // The base set-up goes first; the clock is then fixed at 01:00, so rows written by a test's
    // first run carry stamp(1).
    ControlFixture::SetUp();
    at(1);
  }
  void at(int hour) { set_test_clock(make_utc_time(2026, 3, 31, hour, 0, 0)); }
  // The text the clock set by at(hour) is expected to write. The zero is part of the literal, so
  // hours must stay within 0 to 9.
  static std::string stamp(int hour) { return "2026-03-31T0" + std::to_string(hour) + ":00:00+00:00"; }

  // The date is what the age is counted from, up to the 31 March set by at(). No amount is given,
  // which is why the raised detail later reads 0.00.
  int32_t add_variation(const std::string& ref, const std::string& date, const std::string& status = "pending") {
    const std::string now = now_timestamp();
    return insert(
        "INSERT INTO variations (uuid, project_id, ref, title, date, status, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, 'Extra slab', ?4, ?5, ?6, ?6)",
        new_ulid(), project, ref, date, status, now);
  }
  void set_status(int32_t variation, const std::string& status) {
    // The insert helper is used for an UPDATE here because it binds parameters; its return value
    // is ignored. Writing by SQL changes the source without running any variation command.
    insert("UPDATE variations SET status = ?2 WHERE id = ?1", variation, status);
  }
  // Plants an issue with no record behind it. The kind is 'variation' whatever the key, so a test
  // that plants "sc:999" shows that the sweep goes by the key. It is dated hour 0, before any run.
  int32_t add_issue(const std::string& key, const std::string& status = "open") {
    return insert(
        "INSERT INTO issues (uuid, project_id, key, kind, level, title, status, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, 'variation', 'warn', 'old title', ?4, ?5, ?5)",
        new_ulid(), project, key, status, stamp(0));
  }
  Envelope refresh() { return call("refresh_issues", {{"projectId", project}}); }
  // The answer is the number of issues created, not of those refreshed or reopened. A failed call
  // gives -1, which no expected count equals.
  int32_t refresh_ok() {
    auto r = refresh();
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return is_ok(r) ? r.value.get<int32_t>() : -1;
  }
  // status|title|created_at|updated_at|closed_at|assignee of the issue under `key`.
  std::string issue(const std::string& key) {
    return scalar(
        "SELECT status || '|' || title || '|' || created_at || '|' || updated_at || '|' || IFNULL(closed_at, 'NULL') "
        "|| '|' || IFNULL(assignee_id, 'NULL') FROM issues WHERE project_id = ?1 AND key = ?2",
        project, key);
  }
};

TEST_F(RefreshIssuesTest, ARunRaisesRefreshesResolvesAndReopens) {
  // 2 days left in January, 28 in February and 31 in March make 61, one more than the limit. The
  // variation dated a day later has exactly 60.
  const int32_t vo = add_variation("VO-1", "2026-01-29");  // 61 days
  add_variation("VO-2", "2026-01-30");                     // 60 days: not yet
  const std::string key = "vo:" + std::to_string(vo);
  const std::string title = "VO-1 pending for 61 days";

  EXPECT_EQ(refresh_ok(), 1);
  EXPECT_EQ(issue(key), "open|" + title + "|" + stamp(1) + "|" + stamp(1) + "|NULL|NULL");
  const Json listed = call("list_issues", {{"projectId", project}}).value;
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["kind"], "variation");
  EXPECT_EQ(listed[0]["detail"], "Extra slab \u2014 0.00");

  at(2);
  // Nothing new is created, so the count is 0, but updated_at moves to hour 2 because the
  // condition still holds.
  EXPECT_EQ(refresh_ok(), 0);
  EXPECT_EQ(issue(key), "open|" + title + "|" + stamp(1) + "|" + stamp(2) + "|NULL|NULL");

  // An approved variation is no longer pending, so the next run does not raise its key and the
  // sweep resolves the issue, setting closed_at to hour 3.
  set_status(vo, "approved");
  at(3);
  EXPECT_EQ(refresh_ok(), 0);
  EXPECT_EQ(issue(key), "resolved|" + title + "|" + stamp(1) + "|" + stamp(3) + "|" + stamp(3) + "|NULL");

  at(4);
  EXPECT_EQ(refresh_ok(), 0);  // a resolved issue is not swept again
  EXPECT_EQ(issue(key), "resolved|" + title + "|" + stamp(1) + "|" + stamp(3) + "|" + stamp(3) + "|NULL");

  set_status(vo, "pending");
  at(5);
  EXPECT_EQ(refresh_ok(), 0);  // the same key reopens the same issue
  // The row is reused: created_at is still hour 1 and closed_at still hour 3, while the status and
  // updated_at come from this run.
  EXPECT_EQ(issue(key), "open|" + title + "|" + stamp(1) + "|" + stamp(5) + "|" + stamp(3) + "|NULL");
}

TEST_F(RefreshIssuesTest, ClosedIssuesStayClosedAndAssignedOnesKeepTheirAssignee) {
  const int32_t closed_vo = add_variation("VO-1", "2025-12-01");
  const int32_t assigned_vo = add_variation("VO-2", "2025-12-01");
  ASSERT_EQ(refresh_ok(), 2);
  const std::string closed_key = "vo:" + std::to_string(closed_vo);
  const std::string assigned_key = "vo:" + std::to_string(assigned_vo);
  const std::string closed_id = scalar("SELECT id FROM issues WHERE key = ?1", closed_key);
  const std::string assigned_id = scalar("SELECT id FROM issues WHERE key = ?1", assigned_key);
  ASSERT_TRUE(is_ok(call("update_issue", {{"id", std::stoi(closed_id)}, {"status", "closed"}, {"note", ""}})));
  // Asking for "open" with an assignee stores the issue as assigned, so this run meets one closed
  // and one assigned issue.
  ASSERT_TRUE(is_ok(call(
      "update_issue", {{"id", std::stoi(assigned_id)}, {"status", "open"}, {"assigneeId", admin_id}, {"note", ""}})));

  set_status(closed_vo, "approved");
  set_status(assigned_vo, "approved");
  at(2);
  EXPECT_EQ(refresh_ok(), 0);
  // The sweep does not touch a closed issue, whose updated_at remains at hour 1. The assigned one
  // is resolved at hour 2 and keeps its assignee.
  EXPECT_EQ(issue(closed_key),
            "closed|VO-1 pending for 120 days|" + stamp(1) + "|" + stamp(1) + "|" + stamp(1) + "|NULL");
  EXPECT_EQ(issue(assigned_key), "resolved|VO-2 pending for 120 days|" + stamp(1) + "|" + stamp(2) + "|" + stamp(2) +
                                     "|" + std::to_string(admin_id));

  set_status(closed_vo, "pending");
  // The changed reference makes it visible that a closed issue still gets its title and updated_at
  // from a run, while its status and closing time stay.
  insert("UPDATE variations SET ref = 'VO-1a' WHERE id = ?1", closed_vo);
  at(3);
  EXPECT_EQ(refresh_ok(), 0);
  EXPECT_EQ(issue(closed_key),
            "closed|VO-1a pending for 120 days|" + stamp(1) + "|" + stamp(3) + "|" + stamp(1) + "|NULL");
}

TEST_F(RefreshIssuesTest, OnlyTheSourcesReadAreSwept) {
  const int32_t vo = add_variation("VO-1", "2025-12-01");
  ASSERT_EQ(refresh_ok(), 1);
  const std::string vo_key = "vo:" + std::to_string(vo);
  add_issue("sc:999");       // its subcontract is gone
  add_issue("elsewhere:1");  // a key no rule makes
  at(2);
  EXPECT_EQ(refresh_ok(), 0);
  EXPECT_EQ(issue("sc:999").substr(0, 9), "resolved|");
  // A key that belongs to no source is never counted as having been read, so the sweep leaves it
  // open.
  EXPECT_EQ(issue("elsewhere:1").substr(0, 5), "open|");

  // The cost controller may refresh but cannot read the variations: the
  // variation issue still holds and is left exactly as it was.
  add_issue("sc:998");
  sign_in_member("costco", {"cost"});
  const std::string before = issue(vo_key);
  at(3);
  EXPECT_EQ(refresh_ok(), 0);
  EXPECT_EQ(issue(vo_key), before);
  // With the subcontracts unread, a missing record proves nothing. The same kind of key was
  // resolved above when the caller could read that source.
  EXPECT_EQ(issue("sc:998").substr(0, 5), "open|");
}

TEST_F(RefreshIssuesTest, ARunCreatesItsIssuesTogetherOrNotAtAll) {
  add_variation("VO-1", "2025-12-01");
  add_variation("VO-2", "2025-11-01");
  // This orphan gives the sweep something to resolve. Without it the trigger below would not fire
  // and the first run would succeed.
  add_issue("sc:999");
  exec(
      "CREATE TRIGGER refuse_sweep BEFORE UPDATE OF status ON issues WHEN NEW.status = 'resolved' "
      "BEGIN SELECT RAISE(ABORT, 'sweep refused'); END");
  auto r = refresh();
  EXPECT_EQ(message_of(r), "sweep refused");
  // The planted issue is the one row left: the two variation issues went with the failed sweep.
  EXPECT_EQ(count("SELECT COUNT(*) FROM issues"), 1);
  exec("DROP TRIGGER refuse_sweep");
  EXPECT_EQ(refresh_ok(), 2);
  EXPECT_EQ(count("SELECT COUNT(DISTINCT created_at) FROM issues WHERE key LIKE 'vo:%'"), 1);
  // Unlike update_issue, a refresh writes no audit events, whether it creates or resolves.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events WHERE entity = 'issue'"), 0);
}

TEST_F(RefreshIssuesTest, RefreshNeedsWriteAccessToTheIssues) {
  // The variation is 120 days old, so a run that got past the access check would create an issue
  // and the final count would not be 0.
  add_variation("VO-1", "2025-12-01");
  sign_in_member("reader", {"cost"}, "viewer");
  EXPECT_EQ(message_of(refresh()), "This edition is read-only.");
  sign_in_member("payqs", {"payment"});
  EXPECT_EQ(message_of(refresh()), "You do not have permission to do this.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM issues"), 0);
}

}  // namespace
}  // namespace corvane::testing
