/*
 * Lists, saves and soft-deletes the notice templates of the workspace. Each entry point passes the
 * same access check, for read or for write, before it touches a row. Saving validates the input,
 * then runs its built-in check, its write and its audit event inside one workspace write. Built-in
 * rows are protected twice: by a look at the flag before an update, and by a condition on the
 * delete.
 */
#include "repo/registers/notice_templates.h"

#include <nlohmann/json.hpp>

#include "auth/audit.h"
#include "repo/common/soft_delete.h"
#include "repo/project_write.h"
#include "util/clock.h"
#include "util/text.h"
#include "util/ulid.h"

namespace corvane {
namespace {

// Templates belong to no project, so no membership is asked for.
Status require_notices(Connection& conn, const Session& session, Access level) {
  return require_module_access(conn, session, WindowKey::Notices, level, false, 0);
}

}  // namespace

Result<std::vector<NoticeTemplate>> load_notice_templates(Connection& conn, const Session& session) {
  CVZ_TRY_STATUS(require_notices(conn, session, Access::Read));
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT id, form, clause, type, title, body, days, builtin FROM "
                                          "notice_templates WHERE deleted_at IS NULL ORDER BY form, title"));
  std::vector<NoticeTemplate> out;
  while (true) {
    // A step or a number that fails to read ends the load with that error, so the caller gets the
    // full list or none of it.
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (!row) break;
    NoticeTemplate t;
    CVZ_TRY_ASSIGN(t.id, st.checked_opt_int32(0));
    t.form = st.text(1);
    t.clause = st.text(2);
    t.kind = st.text(3);
    t.title = st.text(4);
    t.body = st.text(5);
    CVZ_TRY_ASSIGN(t.days, st.checked_int32(6));
    t.builtin = st.boolean(7);
    out.push_back(std::move(t));
  }
  return out;
}

Result<int32_t> save_notice_template(Connection& conn, const Session& session, const NoticeTemplate& input) {
  CVZ_TRY_STATUS(require_notices(conn, session, Access::Write));
  const std::string title = trim_ws_copy(input.title);
  const std::string form = trim_ws_copy(input.form);
  if (title.empty() || form.empty()) return CommandError::invalid("A template needs a contract form and a title.");
  // Zero is allowed and means no time-bar: a notice with 0 days gets the NoEvent state. So 0 to
  // 3650 passes, while -1 and 3651 are refused.
  if (input.days < 0) return CommandError::invalid("The time-bar cannot be negative.");
  // A time-bar past ten years is no contract's; its date would leave the calendar.
  if (input.days > 3650) return CommandError::invalid("The time-bar cannot be longer than 3650 days.");
  const std::string clause = trim_ws_copy(input.clause);
  const std::string now = now_timestamp();

  // One transaction for the row and its audit event: a failed audit write
  // must not leave a stored template behind an error (a retry would store it
  // twice).
  return with_workspace_write(conn, [&]() -> Result<int32_t> {
    int32_t id = 0;
    if (input.id) {
      CVZ_TRY_ASSIGN(
          Statement st,
          conn.query("SELECT builtin FROM notice_templates WHERE id = ?1 AND deleted_at IS NULL", *input.id));
      // The flag is read under the write lock this transaction already holds, so no other
      // connection can change the row between this check and the update.
      CVZ_TRY_ASSIGN(const bool row, st.step());
      if (!row) return CommandError::not_found("Template not found.");
      if (st.boolean(0)) return CommandError::invalid("Built-in templates cannot be changed. Save a copy instead.");
      CVZ_TRY_STATUS(conn.execute(
          "UPDATE notice_templates SET form = ?2, clause = ?3, type = ?4, title = ?5, body = ?6, days = ?7, "
          "updated_at = ?8 WHERE id = ?1",
          *input.id, form, clause, input.kind, title, input.body, input.days, now));
      id = *input.id;
    } else {
      // The builtin column is a literal 0, so input.builtin has no effect and a saved copy of a
      // built-in template stays editable.
      CVZ_TRY_STATUS(conn.execute(
          "INSERT INTO notice_templates (uuid, form, clause, type, title, body, days, builtin, created_at, "
          "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 0, ?8, ?8)",
          new_ulid(), form, clause, input.kind, title, input.body, input.days, now));
      // Read before the audit event, whose own insert would replace the connection's last row id.
      id = static_cast<int32_t>(conn.last_insert_rowid());
    }
    CVZ_TRY_STATUS(audit_event(conn, session.user_id, std::nullopt, "notice_template", id, "save", std::nullopt,
                               nlohmann::json{{"title", input.title}}));
    return id;
  });
}

Status delete_notice_template(Connection& conn, const Session& session, int32_t id) {
  CVZ_TRY_STATUS(require_notices(conn, session, Access::Write));
  CVZ_TRY_STATUS(mark_deleted(conn, DeletedTable::NoticeTemplates, id, now_timestamp(), {.not_builtin = true}));
  // Must directly follow the delete, because changes() reports on the latest write alone.
  if (conn.changes() == 0) return CommandError::invalid("Built-in templates cannot be deleted.");
  return {};
}

}  // namespace corvane
