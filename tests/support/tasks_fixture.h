// A project ("V-1") with today pinned, whose QS tasks a test saves through
// the commands; applications, notices and calendars are written straight
// into the tables. Readers of the stored task rows and their audit events.
#pragma once

#include <optional>
#include <string>

#include "support/valuation_fixture.h"

namespace corvane::testing {

class TasksFixture : public ValuationFixture {
 protected:
  void SetUp() override {
    ValuationFixture::SetUp();
    set_today(2025, 3, 25);
  }

  // A task as the window sends it: a one-off "Valuation meeting" on 2025-03-10.
  static JsonIn task(const JsonIn& fields = JsonIn::object()) {
    JsonIn t = {{"title", "Valuation meeting"}, {"type", "meeting"}, {"repeat", "none"}, {"date", "2025-03-10"},
                {"nonWorking", true},           {"reminderDays", 3}, {"notes", ""}};
    for (auto it = fields.begin(); it != fields.end(); ++it) t[it.key()] = it.value();
    return t;
  }
  Envelope save_task(const JsonIn& t, std::optional<int32_t> project_id = std::nullopt,
                     std::optional<int32_t> at_version = std::nullopt) {
    const int32_t p = project_id.value_or(project);
    return call("save_qs_task", {{"projectId", p}, {"version", at_version.value_or(version(p))}, {"task", t}});
  }
  int32_t saved_task(const JsonIn& t, std::optional<int32_t> project_id = std::nullopt) {
    auto r = save_task(t, project_id);
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return is_ok(r) ? r.value.get<int32_t>() : 0;
  }
  Envelope mark(int32_t task_id, const std::string& date, bool done = true) {
    return call("set_qs_task_done",
                {{"projectId", project}, {"version", version()}, {"taskId", task_id}, {"date", date}, {"done", done}});
  }
  Envelope calendar(const std::string& month, std::optional<int32_t> project_id = std::nullopt) {
    return call("get_qs_calendar", {{"projectId", project_id.value_or(project)}, {"month", month}});
  }
  Json calendar_ok(const std::string& month) {
    auto r = calendar(month);
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return r.value;
  }

  // title, kind, repeat, date, until, non_working, reminder_days, notes, deleted or not.
  std::string stored_task(int32_t id) {
    return scalar(
        "SELECT title || '|' || type || '|' || repeat || '|' || date || '|' || IFNULL(until, 'NULL') || '|' || "
        "non_working || '|' || reminder_days || '|' || notes || '|' || IIF(deleted_at IS NULL, 'live', 'deleted') "
        "FROM qs_tasks WHERE id = ?1",
        id);
  }
  int64_t task_audits() { return count("SELECT COUNT(*) FROM audit_events WHERE entity = 'qs_task'"); }
  // entity id|action|after of the latest task event.
  std::string last_task_audit() {
    return scalar(
        "SELECT entity_id || '|' || action || '|' || IFNULL(after, 'none') FROM audit_events "
        "WHERE entity = 'qs_task' ORDER BY id DESC LIMIT 1");
  }

  // A draft notice (unless told) whose time-bar falls `days` after its event.
  void add_notice(const std::string& no, const std::string& event_date, int32_t days,
                  const std::string& status = "draft", std::optional<std::string> sent = std::nullopt) {
    const std::string now = now_timestamp();
    insert(
        "INSERT INTO notices (uuid, project_id, no, date, event_date, days, status, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)",
        new_ulid(), project, no, sent, event_date, days, status, now);
  }
  void set_due_days(int32_t ipa, int32_t ipc, int32_t pay) {
    insert("UPDATE project_settings SET ipa_days = ?2, ipc_days = ?3, pay_days = ?4 WHERE project_id = ?1", project,
           ipa, ipc, pay);
  }
  void add_calendar(const std::string& work_days) {
    const std::string now = now_timestamp();
    insert(
        "INSERT INTO calendars (uuid, project_id, name, working_days, created_at, updated_at) "
        "VALUES (?1, ?2, 'Site', ?3, ?4, ?4)",
        new_ulid(), project, work_days, now);
  }
};

}  // namespace corvane::testing
