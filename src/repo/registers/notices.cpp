/*
 * Keeps a project's notices: lists them with their time-bars worked out, drafts one from a
 * template, saves and soft-deletes them. The time-bar's date and state are computed on each load
 * from the stored dates, the days and today; saving does not store them. A draft is built in
 * memory, and upsert_notice stores it, inserting when the notice has no id and updating otherwise.
 * Saving and deleting run through with_project_write, so the caller must quote the project version
 * it saw, and a failure before the commit leaves notice, linked claim, audit trail and version as
 * they were.
 */
#include "repo/registers/notices.h"

#include <nlohmann/json.hpp>

#include "domain/registers/notice_text.h"
#include "domain/registers/time_bar.h"
#include "repo/common/checks.h"
#include "repo/common/soft_delete.h"
#include "repo/project_write.h"
#include "repo/registers/notice_templates.h"
#include "repo/registers/rows.h"
#include "util/clock.h"
#include "util/enum_codec.h"
#include "util/json_text.h"
#include "util/numbers.h"
#include "util/sqlite_unique.h"
#include "util/stored_enum.h"
#include "util/text.h"
#include "util/ulid.h"

namespace corvane {
namespace {

Status require_notices(Connection& conn, const Session& session, Access level, int32_t project_id) {
  return require_module_access(conn, session, WindowKey::Notices, level, true, project_id);
}

// A stored date as the time-bar reads it; an unreadable one counts as none.
std::optional<Date> read_notice_date(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto d = parse_required_date(*text, "");
  if (!d.ok()) return std::nullopt;
  return *d;
}

// Fills the two computed fields of a notice. With days at zero or below there is no time-bar and
// the dates are not looked at. Otherwise a draft's own date is passed as none, because an unsent
// notice has not been given: a draft dated 2024-05-01 with 28 days is computed without a notice
// date, and the same notice is computed with it once its status is no longer draft.
void fill_time_bar(Notice& n, const Date& today) {
  if (n.days <= 0) {
    n.time_bar.reset();
    n.time_bar_state = TimeBar{TimeBarState::NoEvent, 0};
    return;
  }
  const std::optional<Date> given = n.status == "draft" ? std::nullopt : read_notice_date(n.date);
  const auto [bar, state] = compute_time_bar(read_notice_date(n.event_date), given, n.days, today);
  if (bar) n.time_bar = bar->to_string();
  n.time_bar_state = state;
}

// The unique index on the live numbers of a project.
constexpr const char* kNumberTaken = "That notice number is already used.";

// Records the notice date in the linked claim unless the claim has one (even
// a blank one). Data that is not a JSON object is left alone rather than
// rewritten, so none of the claim's values can be lost.
Status record_claim_notice_date(Connection& conn, int32_t claim_id, const std::string& date, const std::string& now) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT data FROM register_rows WHERE id = ?1", claim_id));
  CVZ_TRY_STATUS(st.expect_row());
  nlohmann::json data = parse_json(st.text(0), false);
  if (!data.is_object() || data.contains("notice_date")) return {};
  data["notice_date"] = date;
  return conn.execute("UPDATE register_rows SET data = ?2, updated_at = ?3 WHERE id = ?1", claim_id, dump_json(data),
                      now);
}

}  // namespace

Result<int32_t> notice_project(Connection& conn, int32_t notice_id) {
  CVZ_TRY_ASSIGN(Statement st,
                 conn.query("SELECT project_id FROM notices WHERE id = ?1 AND deleted_at IS NULL", notice_id));
  CVZ_TRY_ASSIGN(const bool row, st.step());
  if (!row) return CommandError::not_found("Notice not found.");
  return st.checked_int32(0);
}

Result<std::vector<Notice>> load_notices(Connection& conn, const Session& session, int32_t project_id) {
  CVZ_TRY_STATUS(require_notices(conn, session, Access::Read, project_id));
  CVZ_TRY_ASSIGN(Statement st,
                 conn.query("SELECT id, no, template_id, type, clause, date, event_date, days, recipient, subject, "
                            "status, body, claim_id FROM notices WHERE project_id = ?1 AND deleted_at IS NULL "
                            "ORDER BY no",
                            project_id));
  // Read once, so all notices of one list are measured against the same day even if midnight
  // passes during the loop.
  const Date today = local_today();
  std::vector<Notice> out;
  while (true) {
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (!row) break;
    Notice n;
    CVZ_TRY_ASSIGN(n.id, st.checked_opt_int32(0));
    n.no = st.text(1);
    CVZ_TRY_ASSIGN(n.template_id, st.checked_opt_int32(2));
    n.kind = st.text(3);
    n.clause = st.text(4);
    n.date = st.opt_text(5);
    n.event_date = st.opt_text(6);
    CVZ_TRY_ASSIGN(n.days, st.checked_int32(7));
    n.recipient = st.text(8);
    n.subject = st.text(9);
    CVZ_TRY_ASSIGN(const NoticeStatus status, checked_enum<NoticeStatus>(st, 10));
    n.status = status;
    n.body = st.text(11);
    CVZ_TRY_ASSIGN(n.claim_id, st.checked_opt_int32(12));
    fill_time_bar(n, today);
    out.push_back(std::move(n));
  }
  return out;
}

// Builds a notice for the user to edit and writes nothing, so read access is enough. The result
// has no id, so passing it to upsert_notice creates a new row.
Result<Notice> draft_notice_from_template(Connection& conn, const Session& session, int32_t project_id,
                                          int32_t template_id) {
  CVZ_TRY_STATUS(require_notices(conn, session, Access::Read, project_id));
  CVZ_TRY_ASSIGN(const std::vector<NoticeTemplate> templates, load_notice_templates(conn, session));
  const NoticeTemplate* tpl = nullptr;
  for (const auto& t : templates) {
    if (t.id == template_id) {
      tpl = &t;
      break;
    }
  }
  if (!tpl) return CommandError::not_found("Template not found.");

  std::string project_label, client, consultant;
  {
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT code || ' — ' || name, client, consultant FROM projects WHERE "
                                            "id = ?1",
                                            project_id));
    CVZ_TRY_STATUS(st.expect_row());
    project_label = st.text(0);
    client = st.text(1);
    consultant = st.text(2);
  }
  int64_t count = 0;
  {
    // Deleted notices are counted as well: with three rows, one of them deleted, the proposed
    // number is built from 4. It is only a proposal; if a live notice already holds that number,
    // saving it is refused.
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT COUNT(*) FROM notices WHERE project_id = ?1", project_id));
    CVZ_TRY_STATUS(st.expect_row());
    count = st.int64(0);
  }

  Notice n;
  n.no = format_notice_no(count + 1);
  n.template_id = template_id;
  n.kind = tpl->kind;
  n.clause = tpl->clause;
  n.date = local_today().to_string();
  n.days = tpl->days;
  n.recipient = consultant.empty() ? client : consultant;
  n.subject = tpl->title;
  n.status = NoticeStatus::Draft;
  // The notice's own fields (number, clause, recipient, subject, dates) are
  // left as placeholders: the letter fills them from the notice as it stands
  // when it is written, so a later edit of a field counts.
  n.body = fill_placeholders(tpl->body, {{"project", project_label}, {"sender", session.name}});
  return n;
}

// Checks the input first, then writes the notice, the linked claim's date and the audit row as one
// project write. Because the body answers a Result, the caller gets the notice id and not the new
// version, which is expected_version + 1 after a success.
Result<int32_t> upsert_notice(Connection& conn, const Session& session, int32_t project_id, int32_t expected_version,
                              const Notice& notice) {
  CVZ_TRY_STATUS(require_notices(conn, session, Access::Write, project_id));
  const std::string no = trim_ws_copy(notice.no);
  const std::string subject = trim_ws_copy(notice.subject);
  if (no.empty() || subject.empty()) return CommandError::invalid("A notice needs a number and a subject.");
  // An unknown status must be stopped here: load_notices reads the column through an enum check,
  // and one failure there ends the whole list.
  if (!enum_from_text<NoticeStatus>(notice.status)) return CommandError::invalid("Choose a status.");
  if (notice.template_id) {
    CVZ_TRY_ASSIGN(Statement st,
                   conn.query("SELECT EXISTS(SELECT 1 FROM notice_templates WHERE id = ?1)", *notice.template_id));
    CVZ_TRY_STATUS(st.expect_row());
    if (!st.boolean(0)) return CommandError::not_found("Template not found.");
  }
  const bool draft = notice.status == "draft";
  CVZ_TRY_ASSIGN(const std::optional<std::string> date, parse_optional_date_input(notice.date, "Notice date"));
  CVZ_TRY_ASSIGN(const std::optional<std::string> event_date,
                 parse_optional_date_input(notice.event_date, "Event date"));
  // A draft may lack a date, any other status may not. The claim update below relies on this when
  // it dereferences the date.
  if (!draft && !date) return CommandError::invalid("Set the date the notice was sent.");
  if (notice.claim_id) {
    CVZ_TRY_ASSIGN(const RegisterRowOwner owner, register_row_owner(conn, *notice.claim_id));
    // A claim of another project and a row of another register get the same answer, so a notice
    // links only to claims of its own project.
    if (owner.project_id != project_id || owner.register_key != "claims") {
      return CommandError::not_found("Claim not found.");
    }
  }
  const std::string& body = notice.body;
  // A count of days below zero is a typing slip, never a time-bar of none.
  if (notice.days < 0) return CommandError::invalid("The time-bar cannot be negative.");
  const int32_t days = notice.days;

  return with_project_write(conn, project_id, expected_version, [&](ProjectWrite& w) -> Result<int32_t> {
    const std::string now = now_timestamp();
    int32_t id = 0;
    if (notice.id) {
      // The version lock covers project_id alone and the UPDATE below picks its row by id alone,
      // so this check is what keeps the write off another project's notice.
      CVZ_TRY_ASSIGN(const int32_t owner, notice_project(conn, *notice.id));
      if (owner != project_id) return CommandError::not_found("Notice not found.");
      id = *notice.id;
      CVZ_TRY_STATUS(execute_unique(
          conn, kNumberTaken,
          "UPDATE notices SET no = ?2, template_id = ?3, type = ?4, clause = ?5, date = ?6, event_date = ?7, "
          "days = ?8, recipient = ?9, subject = ?10, status = ?11, body = ?12, claim_id = ?13, updated_at = ?14 "
          "WHERE id = ?1",
          id, no, notice.template_id, notice.kind, notice.clause, date, event_date, days, notice.recipient, subject,
          notice.status, body, notice.claim_id, now));
    } else {
      CVZ_TRY_STATUS(execute_unique(
          conn, kNumberTaken,
          "INSERT INTO notices (uuid, project_id, no, template_id, type, clause, date, event_date, days, recipient, "
          "subject, status, body, claim_id, created_at, updated_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?15)",
          new_ulid(), project_id, no, notice.template_id, notice.kind, notice.clause, date, event_date, days,
          notice.recipient, subject, notice.status, body, notice.claim_id, now));
      // Read at once, because the audit row inserted below would change the last row id.
      id = static_cast<int32_t>(conn.last_insert_rowid());
    }
    // A draft leaves the claim untouched. The first save with another status records the date, and
    // later saves do not move it, since the claim then has one.
    if (notice.claim_id && !draft) CVZ_TRY_STATUS(record_claim_notice_date(conn, *notice.claim_id, *date, now));
    CVZ_TRY_STATUS(w.audit(session, "notice", id, notice.id ? "update" : "create", std::nullopt,
                           nlohmann::json{{"no", notice.no}, {"status", notice.status}}));
    return id;
  });
}

// The caller gives only the notice id, so the project to check and lock comes from the stored row.
Status delete_notice(Connection& conn, const Session& session, int32_t notice_id, int32_t expected_version) {
  CVZ_TRY_ASSIGN(const int32_t project_id, record_project_for(conn, session, WindowKey::Notices, Access::Write,
                                                              notice_project(conn, notice_id), "Notice not found."));
  auto written = with_project_write(conn, project_id, expected_version, [&](ProjectWrite& w) -> Status {
    CVZ_TRY_STATUS(mark_deleted(conn, DeletedTable::Notices, notice_id, now_timestamp()));
    return w.audit(session, "notice", notice_id, "delete");
  });
  // For a body that answers a Status, with_project_write returns the new version; it is dropped
  // here and only an error is passed on.
  if (!written.ok()) return std::move(written).error();
  return {};
}

}  // namespace corvane
