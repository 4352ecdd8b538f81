// QS task writes: the checks run before the transaction (access first, then
// the input, then the task's project), so a bad request changes nothing and
// raises no version; each write is one audited project write.
#include "repo/tasks/tasks.h"

#include <nlohmann/json.hpp>

#include "repo/common/checks.h"
#include "repo/project_write.h"
#include "util/clock.h"
#include "util/numbers.h"
#include "util/text.h"
#include "util/ulid.h"

namespace corvane {
namespace {

// Creates, changes and deletes rows of qs_tasks and marks single occurrences done in qs_task_done.
// The three public writes share the access and project guards, then pass their SQL as a callback
// to with_project_write, together with the version the caller expects. Deleting only stamps
// deleted_at, which the calendar's loader filters on. A done mark is a row keyed by task and date,
// so each occurrence of a repeating task is settled by itself.
Status require_task_writes(Connection& conn, const Session& session, int32_t project_id) {
  return require_module_access(conn, session, WindowKey::QsCalendar, Access::Write, true, project_id);
}

// The task must be the project's; a deleted one still is.
Status require_task_of_project(Connection& conn, int32_t task_id, int32_t project_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT project_id FROM qs_tasks WHERE id = ?1", task_id));
  CVZ_TRY_ASSIGN(const bool row, st.step());
  // A task that does not exist and one of another project get the same answer, so the reply does
  // not tell that the id is in use elsewhere.
  if (!row || st.int64(0) != project_id) return CommandError::not_found("Task not found.");
  return {};
}

// The words must match exactly, lower case included; an empty text is refused too, as not
// repeating is spelled "none".
bool accepted_repeat(const std::string& repeat) {
  return repeat == "none" || repeat == "weekly" || repeat == "monthly" || repeat == "quarterly";
}

}  // namespace

Result<int32_t> write_qs_task(Connection& conn, const Session& session, int32_t project_id, int32_t expected_version,
                              const QsTask& task) {
  CVZ_TRY_STATUS(require_task_writes(conn, session, project_id));
  const std::string title = trim_ws_copy(task.title);
  if (title.empty()) return CommandError::invalid("Give the task a title.");
  // The kind is free: any line within its bound, kept as typed; the
  // calendar names the kinds it knows and shows the others as they stand.
  if (!accepted_repeat(task.repeat)) return CommandError::invalid("Choose how the task repeats.");
  // The parsed date is written back through to_string, so the table holds one spelling however the
  // date was typed.
  CVZ_TRY_ASSIGN(const Date date, parse_required_date(task.date, "Date"));
  std::optional<std::string> until;
  // An end date of blanks only is the same as none and is stored as NULL.
  if (task.until && !trim_ws(*task.until).empty()) {
    CVZ_TRY_ASSIGN(const Date d, parse_required_date(*task.until, "Repeat until"));
    until = d.to_string();
  }
  // A negative period is none; one past ten years reminds of nothing a
  // calendar shows and is refused, as the other day counts are.
  const int32_t reminder_days = task.reminder_days < 0 ? 0 : task.reminder_days;
  // Only the upper bound can fail here, as negatives have become 0: -5 is stored as 0, 3650 passes
  // and 3651 is refused.
  if (reminder_days > 3650) return CommandError::invalid("Reminder days must be between 0 and 3650 days.");
  if (task.id) CVZ_TRY_STATUS(require_task_of_project(conn, *task.id, project_id));

  return with_project_write(conn, project_id, expected_version, [&](ProjectWrite& w) -> Result<int32_t> {
    // Tested inside the write, so the user row is checked in the same transaction that stores the
    // reference to it.
    if (task.assignee_id) CVZ_TRY_STATUS(check_referenced_row(conn, ReferencedRow::User, *task.assignee_id));
    const std::string now = now_timestamp();
    int32_t id = 0;
    if (task.id) {
      id = *task.id;
      // The project is repeated in the WHERE, so the row is changed only within it. deleted_at is
      // left alone: saving a deleted task changes its fields but does not bring it back.
      CVZ_TRY_STATUS(conn.execute(
          "UPDATE qs_tasks SET title = ?3, type = ?4, repeat = ?5, date = ?6, until = ?7, non_working = ?8, "
          "reminder_days = ?9, assignee_id = ?10, notes = ?11, updated_at = ?12 WHERE id = ?1 AND project_id = ?2",
          id, project_id, title, task.kind, task.repeat, date.to_string(), until, task.non_working, reminder_days,
          task.assignee_id, task.notes, now));
    } else {
      // ?12 is bound once and used twice, so a new task has equal creation and update times.
      CVZ_TRY_STATUS(conn.execute(
          "INSERT INTO qs_tasks (uuid, project_id, title, type, repeat, date, until, non_working, reminder_days, "
          "assignee_id, notes, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?12)",
          new_ulid(), project_id, title, task.kind, task.repeat, date.to_string(), until, task.non_working,
          reminder_days, task.assignee_id, task.notes, now));
      // Must be read before the audit call, since any further insert on this connection would
      // replace the value.
      id = static_cast<int32_t>(conn.last_insert_rowid());
    }
    // The event holds the task as the caller sent it, before the title is trimmed or the reminder
    // days raised to 0. A new task has no id in that JSON, so the id is passed separately.
    CVZ_TRY_STATUS(w.audit(session, "qs_task", id, task.id ? "update" : "create", std::nullopt,
                           nlohmann::json(to_json_value(task))));
    return id;
  });
}

Status delete_qs_task(Connection& conn, const Session& session, int32_t project_id, int32_t expected_version,
                      int32_t task_id) {
  CVZ_TRY_STATUS(require_task_writes(conn, session, project_id));
  CVZ_TRY_STATUS(require_task_of_project(conn, task_id, project_id));
  auto written = with_project_write(conn, project_id, expected_version, [&](ProjectWrite& w) -> Status {
    // The row and its done marks stay. Deleting a task again passes the guards and renews the
    // stamp.
    CVZ_TRY_STATUS(conn.execute("UPDATE qs_tasks SET deleted_at = ?3 WHERE id = ?1 AND project_id = ?2", task_id,
                                project_id, now_timestamp()));
    return w.audit(session, "qs_task", task_id, "delete");
  });
  // Callers get no value from a delete, so only the error is carried over into the Status.
  if (!written.ok()) return std::move(written).error();
  return {};
}

Status set_qs_task_done(Connection& conn, const Session& session, int32_t project_id, int32_t expected_version,
                        int32_t task_id, const std::string& date, bool done) {
  CVZ_TRY_STATUS(require_task_writes(conn, session, project_id));
  CVZ_TRY_STATUS(require_task_of_project(conn, task_id, project_id));
  CVZ_TRY_ASSIGN(const Date day, parse_required_date(date, "Date"));
  // Normalised to the spelling the calendar looks marks up by; the text as typed might not match.
  const std::string listed = day.to_string();
  auto written = with_project_write(conn, project_id, expected_version, [&](ProjectWrite& w) -> Status {
    if (done) {
      // Marking an occurrence twice succeeds and keeps who did it first and when.
      CVZ_TRY_STATUS(
          conn.execute("INSERT INTO qs_task_done (task_id, date, done_by, done_at) VALUES (?1, ?2, ?3, ?4) "
                       "ON CONFLICT (task_id, date) DO NOTHING",
                       task_id, listed, session.user_id, now_timestamp()));
    } else {
      // Taking away a mark that is not there deletes no row and still succeeds.
      CVZ_TRY_STATUS(conn.execute("DELETE FROM qs_task_done WHERE task_id = ?1 AND date = ?2", task_id, listed));
    }
    // The date goes into the event because the task id alone does not say which occurrence was
    // meant.
    return w.audit(session, "qs_task", task_id, done ? "done" : "undone", std::nullopt,
                   nlohmann::json{{"date", listed}});
  });
  if (!written.ok()) return std::move(written).error();
  return {};
}

}  // namespace corvane
