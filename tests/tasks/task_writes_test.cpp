// Saving, deleting and marking QS tasks through the commands: what is stored
// and audited, the refusals in their order (access, input, the task's
// project, version), and that a refusal leaves nothing behind.
#include <gtest/gtest.h>

#include "support/tasks_fixture.h"

namespace corvane::testing {
namespace {

// Drives the save, delete and mark commands as a client would, then reads the tables, the version
// and the audit trail back to see what was left behind. The admin is the default user; the helper
// below swaps in a weaker one for the access cases.
class TaskWrites : public TasksFixture {
 protected:
  // A signed-in member whose role gives "qs_calendar" the access given.
  void sign_in_with_calendar(const std::string& username, const std::string& access,
                             const std::string& edition = "full", bool member = true) {
    // The access is stored on the shared role, not on the user, so a later call with another
    // access also changes what earlier users of that role may do. Sign in and act before calling
    // it again.
    insert(
        "INSERT OR REPLACE INTO role_modules (role_id, module, access) SELECT id, 'qs_calendar', ?1 FROM roles "
        "WHERE key = 'site'",
        access);
    const int32_t id = create_user(username, {"site"}, edition);
    // Leaving the membership out gives a user whose role allows the write but who does not belong
    // to the project.
    if (member) add_member(project, id);
    sign_in(username);
  }
};

// The stored text reads title, type, repeat, date, until, nonWorking, reminderDays, notes and live
// or deleted, joined by bars. The assignee is not in it, so it needs its own query.
TEST_F(TaskWrites, StoresTheTaskCanonically) {
  struct Case {
    const char* name;
    JsonIn fields;
    const char* stored;
  };
  // Each case names only the fields it changes; the rest come from the defaults of task(), such as
  // a reminder of 3 days. A reminder of -5 is stored as 0, while 400 is kept as given.
  const Case cases[] = {
      {"title trimmed, date canonical",
       {{"title", "  Site walk  "}, {"date", " 2025-3-7 "}},
       "Site walk|meeting|none|2025-03-07|NULL|1|3||live"},
      {"blank until is none",
       {{"until", "   "}, {"repeat", "weekly"}},
       "Valuation meeting|meeting|weekly|2025-03-10|NULL|1|3||live"},
      {"until before the date kept",
       {{"until", "2025-1-5"}, {"repeat", "monthly"}},
       "Valuation meeting|meeting|monthly|2025-03-10|2025-01-05|1|3||live"},
      {"until on a one-off kept",
       {{"until", "2025-12-31"}},
       "Valuation meeting|meeting|none|2025-03-10|2025-12-31|1|3||live"},
      {"negative reminder is none",
       {{"reminderDays", -5}, {"nonWorking", false}},
       "Valuation meeting|meeting|none|2025-03-10|NULL|0|0||live"},
      {"long reminder kept, another kind, notes as typed",
       {{"reminderDays", 400}, {"type", "payment"}, {"notes", " n "}},
       "Valuation meeting|payment|none|2025-03-10|NULL|1|400| n |live"},
      {"a kind of the user's own, as typed",
       {{"type", "errand"}},
       "Valuation meeting|errand|none|2025-03-10|NULL|1|3||live"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t id = saved_task(task(c.fields));
    EXPECT_EQ(stored_task(id), c.stored);
  }
}

// The cases with two faults fix the order of the checks: a blank title is reported before a bad
// repeat. "Meeting" draws no complaint because the type is free text, whereas the repeat must
// match exactly, with no trimming or change of case.
TEST_F(TaskWrites, RefusesBadInputBeforeAnyWrite) {
  struct Case {
    JsonIn fields;
    const char* message;
  };
  const Case cases[] = {
      {{{"title", "   "}}, "Give the task a title."},
      {{{"title", ""}, {"repeat", "fortnightly"}}, "Give the task a title."},
      {{{"type", "Meeting"}, {"repeat", "fortnightly"}}, "Choose how the task repeats."},
      {{{"repeat", "Weekly"}}, "Choose how the task repeats."},
      {{{"repeat", " weekly"}}, "Choose how the task repeats."},
      {{{"date", "2025-02-30"}}, "Date must be a date (YYYY-MM-DD)."},
      {{{"date", "07/03/2025"}}, "Date must be a date (YYYY-MM-DD)."},
      {{{"until", "31/12/2025"}}, "Repeat until must be a date (YYYY-MM-DD)."},
      {{{"reminderDays", 3651}}, "Reminder days must be between 0 and 3650 days."},
  };
  // Passing this number less one would be answered with a conflict if the version were checked
  // first, so the "invalid" answers below also prove the order.
  const int32_t before = version();
  for (const auto& c : cases) {
    // A stale version too: the input is reported first.
    auto r = save_task(task(c.fields), std::nullopt, before - 1);
    EXPECT_EQ(kind_of(r), "invalid") << c.message;
    EXPECT_EQ(message_of(r), c.message);
  }
  EXPECT_EQ(version(), before);
  EXPECT_EQ(count("SELECT COUNT(*) FROM qs_tasks"), 0);
  EXPECT_EQ(task_audits(), 0);
}

// These records fail while being read, before the checks on titles and dates. 2147483648 and
// -2147483649 lie one step outside 32 bits, and 4294967296 would become 0 if it were cut down to
// them, so a silent narrowing would show here.
TEST_F(TaskWrites, TheTaskRecordIsReadStrictly) {
  struct Case {
    JsonIn task;
    const char* message;
  };
  JsonIn named_kind = task();
  named_kind.erase("type");
  named_kind["kind"] = "meeting";
  const Case cases[] = {
      {named_kind, "missing field `type`"},
      {task({{"reminderDays", 2147483648LL}}), "invalid value"},
      {task({{"assigneeId", -2147483649LL}}), "invalid value"},
      {task({{"id", 4294967296LL}}), "invalid value"},
      {JsonIn::array({nullptr, "T", "task", "none", "2025-03-10"}), "invalid length 5"},
      {"a task", "invalid type"},
  };
  // Just a fragment is compared, as the full message may carry more wording around it.
  for (const auto& c : cases) {
    auto r = save_task(c.task);
    EXPECT_NE(message_of(r).find(c.message), std::string::npos) << message_of(r);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM qs_tasks"), 0);

  // The ten values in field order read as the object does.
  const int32_t id =
      saved_task(JsonIn::array({nullptr, "Array", "task", "weekly", "2025-03-03", nullptr, false, 2, nullptr, "n"}));
  // The positions are id, title, type, repeat, date, until, nonWorking, reminderDays, assigneeId
  // and notes. Swapping two fields in the record would break callers that send arrays.
  EXPECT_EQ(stored_task(id), "Array|task|weekly|2025-03-03|NULL|0|2|n|live");
}

// The audit keeps the values as sent, before trimming and canonical dates: " Walk ", "2025-3-7"
// and -1 appear here although the table holds cleaned values. Its keys are in alphabetical order.
TEST_F(TaskWrites, AuditsTheTaskAsReceived) {
  const int32_t v = version();
  const int32_t id = saved_task(task({{"title", " Walk "}, {"date", "2025-3-7"}, {"reminderDays", -1}}));
  EXPECT_EQ(version(), v + 1);
  EXPECT_EQ(last_task_audit(), std::to_string(id) +
                                   "|create|{\"assigneeId\":null,\"date\":\"2025-3-7\",\"id\":null,\"nonWorking\":true,"
                                   "\"notes\":\"\",\"reminderDays\":-1,\"repeat\":\"none\",\"title\":\" Walk \","
                                   "\"type\":\"meeting\",\"until\":null}");

  // An id in the record turns the same command into an update, which answers with that id and
  // raises the version by one more.
  auto r = save_task(task({{"id", id}, {"title", "Walk"}, {"assigneeId", admin_id}}));
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  EXPECT_EQ(r.value, id);
  EXPECT_EQ(version(), v + 2);
  // The 8 is the length of "|update|", so the comparison stops before the audited record.
  EXPECT_EQ(last_task_audit().substr(0, std::to_string(id).size() + 8), std::to_string(id) + "|update|");
  EXPECT_EQ(scalar("SELECT assignee_id FROM qs_tasks WHERE id = ?1", id), std::to_string(admin_id));
}

// A task of another project and an id that does not exist get the same answer, so a caller cannot
// tell the two apart. The mark with an unreadable date shows that the task is looked up before the
// date is parsed.
TEST_F(TaskWrites, AnotherProjectsTaskIsNotFoundForEveryWrite) {
  const int32_t other = create_project("V-2");
  const int32_t theirs = saved_task(task(), other);
  // Both are taken after the other project's task is saved, so its own audit entry is already
  // counted.
  const int32_t before = version(), audits = static_cast<int32_t>(task_audits());
  const Envelope answers[] = {
      save_task(task({{"id", theirs}, {"title", "Taken over"}})),
      save_task(task({{"id", theirs + 100}})),
      call("delete_qs_task", {{"projectId", project}, {"version", before}, {"id", theirs}}),
      mark(theirs, "not a date"),
  };
  for (const auto& r : answers) {
    EXPECT_EQ(kind_of(r), "notFound");
    EXPECT_EQ(message_of(r), "Task not found.");
  }
  EXPECT_EQ(version(), before);
  EXPECT_EQ(task_audits(), audits);
  EXPECT_EQ(stored_task(theirs), "Valuation meeting|meeting|none|2025-03-10|NULL|1|3||live");
}

// Deleting flags the row instead of removing it, so the id still resolves within its project. A
// second delete therefore succeeds like the first, with the version read afresh for each round.
TEST_F(TaskWrites, ADeletedTaskStaysTheProjects) {
  const int32_t id = saved_task(task());
  for (int round = 0; round < 2; ++round) {
    auto r = call("delete_qs_task", {{"projectId", project}, {"version", version()}, {"id", id}});
    ASSERT_TRUE(is_ok(r)) << message_of(r);
    EXPECT_TRUE(r.value.is_null());
    EXPECT_EQ(last_task_audit(), std::to_string(id) + "|delete|none");
  }
  // Saving a deleted task changes its fields but does not bring it back: the state stays
  // "deleted". It can still be marked done as well.
  ASSERT_TRUE(is_ok(save_task(task({{"id", id}, {"title", "Renamed"}}))));
  EXPECT_EQ(stored_task(id), "Renamed|meeting|none|2025-03-10|NULL|1|3||deleted");
  EXPECT_TRUE(is_ok(mark(id, "2025-03-10")));
}

// Marking a date that is already marked succeeds and counts as a change, but keeps who marked it
// first and when.
TEST_F(TaskWrites, DoneMarksKeepTheFirstMark) {
  const int32_t id = saved_task(task());
  ASSERT_TRUE(is_ok(mark(id, " 2025-3-10 ")));
  const std::string first = scalar("SELECT done_by || '|' || done_at FROM qs_task_done WHERE task_id = ?1", id);
  // Without the hour's step, a second mark that overwrote done_at could store the same time and go
  // unnoticed.
  advance_test_clock(std::chrono::hours(1));
  const int32_t v = version();
  ASSERT_TRUE(is_ok(mark(id, "2025-03-10")));
  EXPECT_EQ(version(), v + 1);
  // The first mark was sent as " 2025-3-10 " and the second as "2025-03-10". They meet on one row
  // because the date is made canonical before it is stored.
  EXPECT_EQ(scalar("SELECT date || '|' || done_by || '|' || done_at FROM qs_task_done WHERE task_id = ?1", id),
            "2025-03-10|" + first);
  EXPECT_EQ(last_task_audit(), std::to_string(id) + "|done|{\"date\":\"2025-03-10\"}");

  ASSERT_TRUE(is_ok(mark(id, "2025-03-10", false)));
  ASSERT_TRUE(is_ok(mark(id, "2025-03-11", false)));  // nothing to remove: still a change
  // One step comes from the repeated mark and two from the removals, counted from the version
  // after the first mark.
  EXPECT_EQ(version(), v + 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM qs_task_done"), 0);
  EXPECT_EQ(last_task_audit(), std::to_string(id) + "|undone|{\"date\":\"2025-03-11\"}");

  auto bad = mark(id, "2025-02-30");
  EXPECT_EQ(message_of(bad), "Date must be a date (YYYY-MM-DD).");
}

// Each refused user also sends a blank title, an unknown id and a bad date, so the access message
// can win only if access is checked first.
TEST_F(TaskWrites, AccessComesBeforeInputAndVersionAfter) {
  const int32_t id = saved_task(task());
  struct Case {
    const char* username;
    const char* access;
    const char* edition;
    bool member;
    const char* message;
  };
  const Case cases[] = {
      {"reader", "read", "full", true, "You do not have permission to do this."},
      {"viewer", "write", "viewer", true, "This edition is read-only."},
      {"outsider", "write", "full", false, "You are not a member of this project."},
  };
  for (const auto& c : cases) {
    sign_in_with_calendar(c.username, c.access, c.edition, c.member);
    const Envelope answers[] = {
        save_task(task({{"title", " "}})),
        call("delete_qs_task", {{"projectId", project}, {"version", version()}, {"id", id + 99}}),
        mark(id + 99, "bad"),
    };
    for (const auto& r : answers) EXPECT_EQ(message_of(r), c.message) << c.username;
  }
  // The admin passes the access check and the input is valid, which leaves the version as the sole
  // reason to refuse. The conflict carries the current version so that the client can catch up.
  sign_in_admin();
  auto stale = save_task(task(), std::nullopt, version() - 1);
  EXPECT_EQ(kind_of(stale), "conflict");
  EXPECT_EQ(stale.value.value("currentVersion", 0), version());
  // The call is spelled out so that it can send version 0.
  auto stale_mark =
      call("set_qs_task_done",
           {{"projectId", project}, {"version", 0}, {"taskId", id}, {"date", "2025-03-10"}, {"done", true}});
  EXPECT_EQ(kind_of(stale_mark), "conflict");
  EXPECT_EQ(count("SELECT COUNT(*) FROM qs_tasks"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM qs_task_done"), 0);
}

// The id 9999 is a well-formed number, so it passes the input checks and fails only when the row
// is written. The kind is therefore "database", and neither a task nor an audit entry may remain.
TEST_F(TaskWrites, AnUnknownAssigneeIsRefusedByTheDatabase) {
  auto r = save_task(task({{"assigneeId", 9999}}));
  EXPECT_EQ(kind_of(r), "database");
  EXPECT_EQ(count("SELECT COUNT(*) FROM qs_tasks"), 0);
  EXPECT_EQ(task_audits(), 0);
}

}  // namespace
}  // namespace corvane::testing
