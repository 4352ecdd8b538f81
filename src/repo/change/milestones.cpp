/*
 * Lists, saves and deletes the payment milestones of a project. The list joins each milestone to
 * its BoQ item for the value and looks up the quantities in the application that
 * latest_application finds; none of these figures is stored with the milestone. A save checks
 * access and input first and only then enters the project write, where the row and its audit event
 * are written together. Deletion is left to the shared soft_delete_record.
 */
#include "repo/change/milestones.h"

#include <optional>
#include <string>
#include <utility>

#include "domain/boq/totals.h"
#include "domain/valuation/valuation.h"
#include "repo/common/checks.h"
#include "repo/common/soft_delete.h"
#include "repo/project_write.h"
#include "util/clock.h"
#include "util/numbers.h"
#include "util/text.h"
#include "util/ulid.h"

namespace corvane {
namespace {

// The live application with the highest number, whatever its status.
Result<std::optional<int32_t>> latest_application(Connection& conn, int32_t project_id) {
  auto st = conn.query("SELECT id FROM periods WHERE project_id = ?1 AND deleted_at IS NULL ORDER BY no DESC LIMIT 1",
                       project_id);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_ASSIGN(const bool row, st->step());
  // A project without applications is no error: the milestones are then listed without quantities.
  if (!row) return std::optional<int32_t>();
  CVZ_TRY_ASSIGN(const int32_t id, st->checked_int32(0));
  return std::optional<int32_t>(id);
}

// The applied and certified quantities of the linked item, both or neither.
Status fill_quantities(Connection& conn, int32_t period_id, int32_t item_id, Milestone& m) {
  CVZ_TRY_ASSIGN(Statement st, conn.cached("SELECT sub_qty_s, appr_qty_s FROM period_quantities "
                                           "WHERE period_id = ?1 AND boq_item_id = ?2"));
  st.bind_all(period_id, item_id);
  CVZ_TRY_ASSIGN(const bool row, st.step());
  // No row leaves both quantities unset, which differs from a row that holds zeros.
  if (!row) return {};
  m.claimed = format_scaled(st.int64(0));
  m.certified = format_scaled(st.int64(1));
  return {};
}

}  // namespace

Result<std::vector<Milestone>> load_milestones(Connection& conn, const Session& s, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::MilestonePayments, Access::Read, true, project_id));
  // Looked up once before the loop, so every milestone is set against the same application.
  CVZ_TRY_ASSIGN(const std::optional<int32_t> latest, latest_application(conn, project_id));
  // The item's deletion is not looked at: a milestone keeps showing the value it pays.
  auto st = conn.query(
      "SELECT m.id, m.no, m.description, m.item_id, m.planned_date, m.achieved_date, m.evidence, m.evidence_ref, "
      "i.qty_s, i.rate_s FROM milestones m LEFT JOIN boq_items i ON i.id = m.item_id "
      "WHERE m.project_id = ?1 AND m.deleted_at IS NULL ORDER BY m.planned_date, m.no",
      project_id);
  if (!st.ok()) return std::move(st).error();
  std::vector<Milestone> out;
  while (true) {
    CVZ_TRY_ASSIGN(const bool row, st->step());
    if (!row) break;
    Milestone m;
    CVZ_TRY_ASSIGN(m.id, st->checked_opt_int32(0));
    m.no = st->text(1);
    m.description = st->text(2);
    CVZ_TRY_ASSIGN(m.item_id, st->checked_opt_int32(3));
    m.planned_date = st->opt_text(4);
    m.achieved_date = st->opt_text(5);
    m.evidence = st->text(6);
    m.evidence_ref = st->text(7);
    // The left join gives nulls for a milestone without an item; its value then stays unset and is
    // not shown as zero.
    if (!st->is_null(8) && !st->is_null(9)) {
      // If line_amount refuses one product, the whole list fails, not just this milestone.
      CVZ_TRY_ASSIGN(const Decimal value,
                     line_amount(quantity_from_scaled(st->int64(8)), quantity_from_scaled(st->int64(9))));
      m.value = format_money(round2(value));
    }
    if (latest && m.item_id) CVZ_TRY_STATUS(fill_quantities(conn, *latest, *m.item_id, m));
    out.push_back(std::move(m));
  }
  return out;
}

Result<int32_t> save_milestone(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                               const Milestone& m) {
  // Access is checked for the project the caller names, which is why the item and the milestone
  // are each checked below to belong to that same project.
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::MilestonePayments, Access::Write, true, project_id));
  const std::string no = trim_ws_copy(m.no);
  if (no.empty()) return CommandError::invalid("Milestone number is required.");
  if (m.item_id) {
    // A milestone whose item was deleted since saves with its link as it is;
    // no milestone takes a deleted item anew.
    CVZ_TRY_ASSIGN(const bool kept, keeps_item_link(conn, project_id, *m.item_id, ItemLinkKind::Milestones, m.id));
    if (!kept) {
      // Reached only for a link that is new to this milestone. The item must be one
      // project_of_record finds, and an item of another project is answered as not found.
      CVZ_TRY_ASSIGN(const int32_t owner, project_of_record(conn, RecordTable::BoqItems, *m.item_id));
      if (owner != project_id) return CommandError::not_found("BOQ item not found.");
    }
  }
  // An absent date passes as empty and is stored as null, so a save can also clear a date set
  // earlier.
  CVZ_TRY_ASSIGN(const std::optional<std::string> planned, parse_optional_date(m.planned_date, "Planned date"));
  CVZ_TRY_ASSIGN(const std::optional<std::string> achieved, parse_optional_date(m.achieved_date, "Achieved date"));
  const std::string evidence_ref = trim_ws_copy(m.evidence_ref);
  return with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Result<int32_t> {
    const std::string now = now_timestamp();
    int32_t id = 0;
    if (m.id) {
      // Without this check an id from another project would be changed under this project's access
      // and version.
      CVZ_TRY_ASSIGN(const int32_t owner, project_of_record(conn, RecordTable::Milestones, *m.id));
      if (owner != project_id) return CommandError::not_found("Milestone not found.");
      id = *m.id;
      CVZ_TRY_STATUS(conn.execute(
          "UPDATE milestones SET no = ?2, description = ?3, item_id = ?4, planned_date = ?5, achieved_date = ?6, "
          "evidence = ?7, evidence_ref = ?8, updated_at = ?9 WHERE id = ?1",
          id, no, m.description, m.item_id, planned, achieved, m.evidence, evidence_ref, now));
    } else {
      // The last parameter is used twice, so a new row starts with equal creation and update
      // times.
      CVZ_TRY_STATUS(conn.execute(
          "INSERT INTO milestones (uuid, project_id, no, description, item_id, planned_date, achieved_date, "
          "evidence, evidence_ref, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?10)",
          new_ulid(), project_id, no, m.description, m.item_id, planned, achieved, m.evidence, evidence_ref, now));
      // Read before the audit is written, since a further insert on this connection would change
      // the answer.
      id = static_cast<int32_t>(conn.last_insert_rowid());
    }
    // The number goes into the audit as received, not trimmed as in the row; the achieved date is
    // the parsed one, or null.
    const nlohmann::json after{{"no", m.no}, {"achieved", achieved ? nlohmann::json(*achieved) : nlohmann::json()}};
    CVZ_TRY_STATUS(w.audit(s, "milestone", id, "save", std::nullopt, after));
    return id;
  });
}

// No project is passed: soft_delete_record takes it from the milestone, and the version is that
// project's.
Status delete_milestone(Connection& conn, const Session& s, int32_t id, int32_t version) {
  return soft_delete_record(conn, s, RecordTable::Milestones, WindowKey::MilestonePayments, id, version);
}

}  // namespace corvane
