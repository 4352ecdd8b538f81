// The QS calendar of a month through get_qs_calendar: task occurrences moved
// off days off, due dates of applications, certificates and payments, draft
// notices' time-bars, their flags and order, done marks on listed dates, the
// reminders whatever the month, and the refusals.
#include <gtest/gtest.h>

#include "support/tasks_fixture.h"

namespace corvane::testing {
namespace {

// Seeds tasks, applications and notices through the fixture, asks get_qs_calendar for a month and
// compares the answered JSON flattened to text, so one comparison covers dates, order and flags at
// once. Reminders and overdue flags are judged against the fixture's today, 2025-03-25, so the
// expected strings hold only for that clock. Some states, such as a paid application or an odd
// reminder period, are written straight into the tables by SQL and read back through the same
// call.
class Calendar : public TasksFixture {
 protected:
  // date|title|kind|done|reminder|overdue per entry.
  static std::string lines(const Json& entries) {
    std::string out;
    for (const auto& e : entries) {
      out += e["date"].get<std::string>() + "|" + e["title"].get<std::string>() + "|" + e["kind"].get<std::string>() +
             "|" + flag(e["done"]) + flag(e["reminder"]) + flag(e["overdue"]) + "\n";
    }
    return out;
  }
  static std::string dates(const Json& entries) {
    std::string out;
    for (const auto& e : entries) out += (out.empty() ? "" : " ") + e["date"].get<std::string>();
    return out;
  }
  // Prints D for whichever flag is true, so the position tells which one: D-- is done, -D- a
  // reminder, --D overdue.
  static std::string flag(const Json& v) { return v.get<bool>() ? "D" : "-"; }
};

TEST_F(Calendar, TheMonthMustReadAsADate) {
  saved_task(task({{"repeat", "weekly"}, {"date", "2024-02-01"}}));
  EXPECT_EQ(dates(calendar_ok("2024-02")["entries"]), "2024-02-01 2024-02-08 2024-02-15 2024-02-22 2024-02-29");
  // The weekly series runs on from its 2024 start: 2025-02-06 is 53 weeks after 2024-02-01.
  EXPECT_EQ(dates(calendar_ok("2025-02")["entries"]), "2025-02-06 2025-02-13 2025-02-20 2025-02-27");
  EXPECT_EQ(calendar_ok("2025-2")["month"], "2025-2");  // read leniently, answered as given

  // A full date is refused for its extra day, and 9999-12, though written as a year and month,
  // gets the same message.
  for (const char* month : {"2025-13", "Feb 2025", "2025-02-01", "", "9999-12"}) {
    auto r = calendar(month);
    EXPECT_EQ(kind_of(r), "invalid") << month;
    EXPECT_EQ(message_of(r), "The month must be YYYY-MM.") << month;
  }
}

TEST_F(Calendar, AMonthOfEveryKindInDateThenTitleOrder) {
  // The three periods put all the due dates on 2025-03-20: the cutoff of 03-13 plus 7 days, the
  // submission of 03-06 plus 14, and the certification of 02-18 plus 30. The notice's 03-10 plus
  // 10 days falls there too, so only the title can order these entries.
  set_due_days(7, 14, 30);
  add_period({.no = 1,
              .cutoff = "2025-01-20",
              .status = "certified",
              .submitted_at = "2025-02-01",
              .certified_at = "2025-02-18"});
  add_period({.no = 2, .cutoff = "2025-02-20", .status = "submitted", .submitted_at = "2025-03-06"});
  add_period({.no = 3, .cutoff = "2025-03-13"});
  add_notice("N-1", "2025-03-10", 10);
  // A sent notice leaves no time-bar in the list; only the draft N-1 does.
  add_notice("N-2", "2025-03-10", 10, "sent", "2025-03-12");
  const int32_t weekly = saved_task(task({{"repeat", "weekly"}, {"date", "2025-03-03"}}));
  saved_task(task({{"title", "a task"}, {"date", "2025-03-20"}}));
  ASSERT_TRUE(is_ok(mark(weekly, "2025-03-10")));
  // The mark is accepted all the same, but it neither adds an entry nor changes the one on the
  // 10th.
  ASSERT_TRUE(is_ok(mark(weekly, "2025-03-11")));  // no occurrence that day

  const Json view = calendar_ok("2025-03");
  // The 10th is done and so not overdue, while 03-31 lies after today and carries no flag. Titles
  // compare by character code, which puts the lower-case "a task" after "Time-bar".
  EXPECT_EQ(lines(view["entries"]),
            "2025-03-03|Valuation meeting|task|--D\n"
            "2025-03-10|Valuation meeting|task|D--\n"
            "2025-03-17|Valuation meeting|task|--D\n"
            "2025-03-20|IPA 3 due|ipa|--D\n"
            "2025-03-20|IPC 2 due|ipc|--D\n"
            "2025-03-20|Payment of IPC 1 due|payment|--D\n"
            "2025-03-20|Time-bar: notice N-1|notice|--D\n"
            "2025-03-20|a task|task|--D\n"
            "2025-03-24|Valuation meeting|task|--D\n"
            "2025-03-31|Valuation meeting|task|---\n");
  for (const auto& e : view["entries"]) {
    const bool is_task = e["kind"] == "task";
    EXPECT_EQ(e["taskId"].is_null(), !is_task) << e.dump();
    EXPECT_TRUE(e["assignee"].is_null()) << e.dump();
  }
  // A month after: the submitted IPC and the certified payment are done once they happen.
  exec("UPDATE periods SET paid_at = '2025-03-21', status = 'paid' WHERE no = 1");
  // Paying application 1 keeps its entry in the month, now done and no longer overdue although its
  // date has passed.
  EXPECT_NE(lines(calendar_ok("2025-03")["entries"]).find("Payment of IPC 1 due|payment|D--"), std::string::npos);
}

TEST_F(Calendar, FridaysAreListedOnTheThursdayBefore) {
  const int32_t id = saved_task(task({{"repeat", "weekly"}, {"date", "2025-07-04"}, {"nonWorking", false}}));
  EXPECT_EQ(dates(calendar_ok("2025-07")["entries"]), "2025-07-03 2025-07-10 2025-07-17 2025-07-24");
  // The scheduled date picks the month and the moved date is what is shown: Friday 08-01 belongs
  // to August but is listed on 07-31, and July above leaves it out.
  EXPECT_EQ(dates(calendar_ok("2025-08")["entries"]), "2025-07-31 2025-08-07 2025-08-14 2025-08-21 2025-08-28");

  // A mark counts on the listed date, not on the scheduled one.
  ASSERT_TRUE(is_ok(mark(id, "2025-08-01")));
  EXPECT_FALSE(calendar_ok("2025-08")["entries"][0]["done"].get<bool>());
  ASSERT_TRUE(is_ok(mark(id, "2025-07-31")));
  EXPECT_TRUE(calendar_ok("2025-08")["entries"][0]["done"].get<bool>());
}

TEST_F(Calendar, TheLowestCalendarRowGivesTheMask) {
  saved_task(task({{"date", "2025-03-07"}, {"nonWorking", false}}));  // a Friday
  Json view = calendar_ok("2025-03");
  // With no calendar row the mask falls back to 1111001, read from Monday, so Friday and Saturday
  // are off.
  EXPECT_EQ(view["workDays"], "1111001");
  EXPECT_EQ(dates(view["entries"]), "2025-03-06");
  add_calendar("1111100");
  // This second row must not count: with no working day at all, the task would move a week back to
  // 2025-02-28.
  add_calendar("0000000");
  view = calendar_ok("2025-03");
  EXPECT_EQ(view["workDays"], "1111100");
  EXPECT_EQ(dates(view["entries"]), "2025-03-07");
}

TEST_F(Calendar, RemindersDoNotDependOnTheMonth) {
  struct Case {
    const char* name;
    JsonIn fields;
    const char* reminders;
  };
  // Today is Tuesday 2025-03-25.
  const Case cases[] = {
      {"ten days ahead", {{"repeat", "weekly"}, {"date", "2025-03-04"}, {"reminderDays", 10}}, "2025-03-25 2025-04-01"},
      {"none ahead: today only", {{"repeat", "weekly"}, {"date", "2025-03-04"}, {"reminderDays", 0}}, "2025-03-25"},
      {"ended before today", {{"repeat", "weekly"}, {"date", "2025-03-04"}, {"until", "2025-03-24"}}, ""},
      {"until before the date", {{"date", "2025-03-26"}, {"until", "2025-03-01"}}, ""},
      {"moved to yesterday", {{"date", "2025-03-25"}, {"nonWorking", false}}, ""},
  };
  // Only the last case sets nonWorking to false, so only its Tuesday moves, to Monday 03-24. The
  // others stay on their Tuesdays.
  add_calendar("1011111");  // Tuesdays off
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears away the task of the case before, so each case sees only its own. The last one stays
    // for the check after the loop.
    exec("UPDATE qs_tasks SET deleted_at = 'x'");
    saved_task(task(c.fields));
    for (const char* month : {"2024-01", "2025-03"}) {
      EXPECT_EQ(dates(calendar_ok(month)["reminders"]), c.reminders) << month;
    }
  }
  // The occurrence moved to yesterday is overdue in its month.
  EXPECT_EQ(lines(calendar_ok("2025-03")["entries"]), "2025-03-24|Valuation meeting|task|--D\n");
}

TEST_F(Calendar, AReminderPeriodPastTheCalendarsEndStopsThere) {
  const int32_t id = saved_task(task({{"repeat", "weekly"}, {"date", "2025-03-04"}}));
  // Today plus 95,000,000 days runs far past the year 9999. The list is cut at 1,000 entries
  // instead, counted from today and not from the task's start on 03-04.
  exec("UPDATE qs_tasks SET reminder_days = 95000000");
  const Json reminders = calendar_ok("2025-03")["reminders"];
  ASSERT_EQ(reminders.size(), 1000u);
  EXPECT_EQ(reminders[0]["date"], "2025-03-25");
  EXPECT_EQ(reminders[0]["taskId"], id);

  // A negative period acts as zero: today's occurrence is still a reminder.
  exec("UPDATE qs_tasks SET reminder_days = -4");
  EXPECT_EQ(dates(calendar_ok("2025-03")["reminders"]), "2025-03-25");
}

TEST_F(Calendar, ReadersWithoutApplicationsOrNoticesStillGetTheirTasks) {
  add_period({.no = 1, .cutoff = "2025-03-01"});
  add_notice("N-1", "2025-03-01", 5);
  saved_task(task({{"assigneeId", admin_id}}));
  const int32_t other = create_project("V-2");
  // Gives the site role the calendar itself, so that what is missing below comes from its lack of
  // access to applications and notices.
  insert(
      "INSERT INTO role_modules (role_id, module, access) SELECT id, 'qs_calendar', 'read' FROM roles "
      "WHERE key = 'site'");
  const int32_t site = create_user("site", {"site"});
  add_member(project, site);
  // Due dates stay put on days off: 2025-03-08 is a Saturday, and only task occurrences move.
  EXPECT_EQ(dates(calendar_ok("2025-03")["entries"]), "2025-03-06 2025-03-08 2025-03-10");

  sign_in("site");
  const Json view = calendar_ok("2025-03");
  EXPECT_EQ(lines(view["entries"]), "2025-03-10|Valuation meeting|task|--D\n");
  EXPECT_EQ(view["entries"][0]["assignee"], "Admin");

  // The project's membership is checked before the month is read, so the bad month is never
  // mentioned.
  auto outsider = calendar("not a month", other);
  EXPECT_EQ(message_of(outsider), "You are not a member of this project.");
}

TEST_F(Calendar, AnEmptyMonthWritesEveryKey) {
  const int32_t gone = saved_task(task({{"title", "Gone"}}));
  ASSERT_TRUE(is_ok(call("delete_qs_task", {{"projectId", project}, {"version", version()}, {"id", gone}})));
  saved_task(task({{"title", "Later"}, {"date", "2025-05-01"}}));
  saved_task(task({{"title", "Earlier"}, {"date", "2025-01-01"}}));
  const Json view = calendar_ok("2025-04");
  // Pins the key order at the start of the answer. Id 3 leads although it was saved last: the
  // tasks are not listed by id, and the deleted one is gone.
  EXPECT_EQ(view.dump().substr(0, 51), R"({"month":"2025-04","entries":[],"tasks":[{"id":3,"t)");
  // Neither task falls in April, yet both are here: the task list does not depend on the month.
  ASSERT_EQ(view["tasks"].size(), 2u);
  EXPECT_EQ(view["tasks"][1]["title"], "Later");
  EXPECT_TRUE(view["tasks"][0]["until"].is_null());
  EXPECT_TRUE(view["tasks"][0]["assigneeId"].is_null());
  EXPECT_EQ(view["reminders"], Json::array());
  EXPECT_EQ(view["workDays"], "1111001");
}

}  // namespace
}  // namespace corvane::testing
