// Schedule versions: numbering and the baseline across imports, marking a
// baseline, deleting, and the order of the refusals.
#include <gtest/gtest.h>

#include "support/schedule_fixture.h"

namespace corvane {
namespace {

using testing::is_ok;
using testing::kDone;
using testing::kind_of;
using testing::message_of;
using testing::xer_tasks;

class ScheduleVersions : public testing::ScheduleFixture {
 protected:
  void import_one() { ASSERT_EQ(import_text(xer_tasks({{"1", "a"}})), kDone); }
  // "version:baseline" newest first, e.g. "3: 2:* 1:".
  std::string listed() {
    auto r = call("list_schedules", {{"projectId", project}});
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    std::string out;
    for (const auto& row : r.value) {
      out += (out.empty() ? "" : " ") + std::to_string(row["version"].get<int>()) + ":" +
             (row["isBaseline"].get<bool>() ? "*" : "");
    }
    return out;
  }
  int32_t id_of(int version) {
    return std::stoi(scalar("SELECT id FROM schedules WHERE project_id = ?1 AND version = ?2", project, version));
  }
  Envelope mark(int version, std::optional<int32_t> v = std::nullopt) {
    return call("set_schedule_baseline", {{"id", id_of(version)}, {"version", v.value_or(this->version())}});
  }
  Envelope remove(int version) {
    return call("delete_schedule", {{"id", id_of(version)}, {"version", this->version()}});
  }
};

TEST_F(ScheduleVersions, NumberingBaselineAndDeletion) {
  EXPECT_EQ(listed(), "");
  import_one();
  import_one();
  import_one();
  EXPECT_EQ(listed(), "3: 2: 1:*");

  ASSERT_TRUE(is_ok(mark(2)));
  EXPECT_EQ(listed(), "3: 2:* 1:");
  const int32_t v = version();
  ASSERT_TRUE(is_ok(mark(2)));  // again: no flag moves, the version still rises
  EXPECT_EQ(version(), v + 1);
  EXPECT_EQ(count("SELECT count(*) FROM audit_events WHERE action = 'set_baseline'"), 2);

  // Deleting the newest lets its number come again; deleting the baseline leaves none.
  const int32_t third = id_of(3);
  ASSERT_TRUE(is_ok(remove(3)));
  EXPECT_EQ(count("SELECT count(*) FROM schedule_activities WHERE schedule_id = ?1", third), 0);
  auto again = call("delete_schedule", {{"id", third}, {"version", version()}});
  EXPECT_EQ(message_of(again), "Schedule not found.");
  ASSERT_TRUE(is_ok(remove(2)));
  EXPECT_EQ(listed(), "1:");
  import_one();
  EXPECT_EQ(listed(), "2:* 1:");

  // A deleted-marked row counts for the number, not for the baseline test.
  exec("UPDATE schedules SET deleted_at = 'x', is_baseline = 1 WHERE version = 2");
  exec("UPDATE schedules SET is_baseline = 0 WHERE version = 1");
  import_one();
  EXPECT_EQ(listed(), "3:* 1:");

  // Every version gone: the next import is 1 and the baseline again.
  exec("DELETE FROM schedules");
  import_one();
  EXPECT_EQ(listed(), "1:*");
}

TEST_F(ScheduleVersions, StaleVersionsAndRefusalsChangeNothing) {
  import_one();
  import_one();
  const int32_t v = version();
  EXPECT_EQ(message_of(mark(2, v - 1)), "Someone saved a newer copy of this project.");
  EXPECT_EQ(message_of(call("delete_schedule", {{"id", id_of(2)}, {"version", v - 1}})),
            "Someone saved a newer copy of this project.");
  EXPECT_EQ(listed(), "2: 1:*");
  EXPECT_EQ(version(), v);

  // Without the window, an unknown id and a real one answer alike; with it,
  // the look-up comes before membership.
  const int32_t real = id_of(1);
  const struct {
    const char* username;
    std::vector<std::string> roles;
    const char* edition;
    bool member;
    const char* unknown;
    const char* known;
  } cases[] = {
      {"estimator",
       {"estimator"},
       "full",
       true,
       "You do not have permission to do this.",
       "You do not have permission to do this."},
      {"viewer", {"commercial"}, "viewer", true, "This edition is read-only.", "This edition is read-only."},
      // A non-member learns nothing of which ids exist.
      {"outsider", {"commercial"}, "full", false, "Schedule not found.", "Schedule not found."},
  };
  for (const auto& c : cases) {
    const int32_t id = create_user(c.username, c.roles, c.edition);
    if (c.member) add_member(project, id);
    sign_in(c.username);
    for (const char* command : {"set_schedule_baseline", "delete_schedule"}) {
      EXPECT_EQ(message_of(call(command, {{"id", 99999}, {"version", v}})), c.unknown) << c.username << command;
      EXPECT_EQ(message_of(call(command, {{"id", real}, {"version", v}})), c.known) << c.username << command;
    }
  }
  sign_in("viewer");
  EXPECT_EQ(message_of(call("list_schedules", {{"projectId", project}})), "ok");
  EXPECT_EQ(version(), v);
}

}  // namespace
}  // namespace corvane
