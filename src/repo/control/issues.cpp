// The issues list and the users' update of one issue. An issue is never
// deleted; it moves between the active states (open, assigned) and the
// closing ones (resolved, closed).
#include "repo/control/issues.h"

#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "auth/audit.h"
#include "repo/common/checks.h"
#include "repo/project_write.h"
#include "util/clock.h"

namespace corvane {

// The sorting is all done by the query, with status ranked before level: an open info issue comes
// ahead of an assigned bad one. The left join keeps issues that have no assignee.
Result<std::vector<IssueRow>> read_issues(Connection& conn, const Session& s, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Thresholds, Access::Read, true, project_id));
  // Ties on the three keys (issues raised by one run) come in the order raised.
  CVZ_TRY_ASSIGN(Statement st,
                 conn.query("SELECT i.id, i.key, i.kind, i.level, i.title, i.detail, i.status, i.assignee_id, u.name, "
                            "i.note, i.created_at, i.closed_at FROM issues i LEFT JOIN users u ON u.id = i.assignee_id "
                            "WHERE i.project_id = ?1 ORDER BY CASE i.status WHEN 'open' THEN 0 WHEN 'assigned' THEN 1 "
                            "ELSE 2 END, CASE i.level WHEN 'bad' THEN 0 WHEN 'warn' THEN 1 ELSE 2 END, "
                            "i.created_at DESC, i.id",
                            project_id));
  std::vector<IssueRow> out;
  while (true) {
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (!row) break;
    IssueRow r;
    CVZ_TRY_ASSIGN(r.id, st.checked_int32(0));
    r.key = st.text(1);
    r.kind = st.text(2);
    // A stored word that is not a known level reads as info, and an unknown status below as open,
    // so the row is still listed and the whole list does not fail.
    r.level = enum_from_text<IssueLevel>(st.text_view(3)).value_or(IssueLevel::Info);
    r.title = st.text(4);
    r.detail = st.text(5);
    r.status = enum_from_text<IssueStatus>(st.text_view(6)).value_or(IssueStatus::Open);
    CVZ_TRY_ASSIGN(r.assignee_id, st.checked_opt_int32(7));
    r.assignee = st.opt_text(8);
    r.note = st.text(9);
    r.created_at = st.text(10);
    r.closed_at = st.opt_text(11);
    out.push_back(std::move(r));
  }
  return out;
}

Status update_issue(Connection& conn, const Session& s, int32_t issue_id, const std::string& status_text,
                    std::optional<int32_t> assignee_id, const std::string& note) {
  int32_t project_id = 0;
  {
    // The caller gives only the issue's id, so its project must be looked up before access can be
    // tested. The block ends the statement before the write begins.
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT project_id FROM issues WHERE id = ?1", issue_id));
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (!row) return CommandError::not_found("Issue not found.");
    CVZ_TRY_ASSIGN(project_id, st.checked_int32(0));
  }
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Thresholds, Access::Write, true, project_id));
  auto status = enum_from_text<IssueStatus>(status_text);
  if (!status) return CommandError::invalid("Choose a status.");
  // Only open changes: open with user 5 is stored as assigned, while resolved with user 5 stays
  // resolved and keeps the assignee.
  if (*status == IssueStatus::Open && assignee_id) status = IssueStatus::Assigned;

  const std::string now = now_timestamp();
  const bool closing = is_closing(*status);
  // Taken after the change above, so the row and the audit event both record the status really
  // stored.
  const std::string settled(enum_text(*status));
  // The change and its audit event stand or fall together.
  return with_workspace_write(conn, [&]() -> Status {
    // Checked inside the write, so the user is looked up in the same transaction that stores the
    // reference.
    if (assignee_id) CVZ_TRY_STATUS(check_referenced_row(conn, ReferencedRow::User, *assignee_id));
    // An issue resolved at 10:00 and set to closed at 12:00 keeps 10:00 as its closing time, but
    // closed_by becomes the later user. Moving it back to an active state clears both, so the next
    // closing takes a new time.
    CVZ_TRY_STATUS(conn.execute(
        "UPDATE issues SET status = ?2, assignee_id = ?3, note = ?4, updated_at = ?5, closed_at = CASE WHEN ?6 THEN "
        "COALESCE(closed_at, ?5) ELSE NULL END, closed_by = CASE WHEN ?6 THEN ?7 ELSE NULL END WHERE id = ?1",
        issue_id, settled, assignee_id, note, now, closing, s.user_id));
    // The assignee is written as null when there is none, so that the event shows it was cleared.
    nlohmann::json after = {{"status", settled}, {"assignee", nullptr}};
    if (assignee_id) after["assignee"] = *assignee_id;
    return audit_event(conn, s.user_id, project_id, "issue", issue_id, "update", std::nullopt, after);
  });
}

}  // namespace corvane
