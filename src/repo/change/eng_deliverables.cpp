// Deliverables of the engineering stages: the input rules, the save and the
// deletion.
#include <optional>
#include <string>

#include "repo/change/eng_stages.h"
#include "repo/common/checks.h"
#include "repo/common/soft_delete.h"
#include "repo/project_write.h"
#include "util/clock.h"
#include "util/json_text.h"
#include "util/numbers.h"
#include "util/text.h"
#include "util/ulid.h"

namespace corvane {
namespace {

// Whether the id names a live deliverable of that stage. An edit that matched
// nothing would otherwise answer success for a save that never happened.
Result<bool> live_deliverable_of(Connection& conn, int32_t id, int32_t stage_id) {
  // EXISTS answers one row whether or not anything matches, so a missing row is an error here and
  // not a "no".
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT EXISTS(SELECT 1 FROM eng_deliverables WHERE id = ?1 "
                                          "AND stage_id = ?2 AND deleted_at IS NULL)",
                                          id, stage_id));
  CVZ_TRY_STATUS(st.expect_row());
  return st.boolean(0);
}

// An absent override stays absent and is stored as NULL, which keeps it distinct from an override
// of 0. The range must already have been checked by validate_deliverable.
std::optional<int64_t> scaled_override(const std::optional<Decimal>& pct) {
  if (!pct) return std::nullopt;
  return scale_quantity(*pct);  // within 0..100 it always fits
}

}  // namespace

// Turns the typed text into values without touching the database, so a bad input is refused before
// a write begins. The first rule that fails gives the answer.
Result<CheckedDeliverable> validate_deliverable(const DeliverableRow& d) {
  CheckedDeliverable c;
  c.name = trim_ws_copy(d.name);
  if (c.name.empty()) return CommandError::invalid("Deliverable name is required.");
  CVZ_TRY_ASSIGN(c.weight, parse_number_input(d.weight, "Weight"));
  // A blank or all-space override counts as not given, not as 0 %.
  if (d.earned_override_pct && !trim_ws(*d.earned_override_pct).empty()) {
    CVZ_TRY_ASSIGN(c.override_pct, parse_number_input(trim_ws(*d.earned_override_pct), "Earned %"));
  }
  CVZ_TRY_ASSIGN(c.planned, parse_optional_date_input(d.planned, "Planned"));
  CVZ_TRY_ASSIGN(c.submitted, parse_optional_date_input(d.submitted, "Submitted"));
  CVZ_TRY_ASSIGN(c.approved, parse_optional_date_input(d.approved, "Approved"));
  // Dates are stored as YYYY-MM-DD, so text order is date order.
  if (c.submitted && c.approved && *c.approved < *c.submitted) {
    return CommandError::invalid("The approval date cannot be before the submission date.");
  }
  // The comparison above needs both dates, so an approval standing alone is caught here. The same
  // day for both passes.
  if (c.approved && !c.submitted) return CommandError::invalid("Set the submission date before the approval date.");
  // Both ends are allowed: 0 and 100 pass, 100.01 is refused.
  if (c.override_pct && (*c.override_pct < Decimal(0) || *c.override_pct > Decimal(100))) {
    return CommandError::invalid("Earned % must be between 0 and 100.");
  }
  if (c.weight < Decimal(0)) return CommandError::invalid("Weight cannot be negative.");
  c.transmittal_ref = trim_ws_copy(d.transmittal_ref);
  return c;
}

// The project is looked up from the stage instead of being taken from the caller, so access is
// checked against the project the stage belongs to. Answers the id of the deliverable, whether new
// or edited.
Result<int32_t> save_deliverable(Connection& conn, const Session& s, int32_t version, const DeliverableRow& d) {
  CVZ_TRY_ASSIGN(const int32_t project_id, project_of_record(conn, RecordTable::EngStages, d.stage_id));
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::EngineeringBill, Access::Write, true, project_id));
  CVZ_TRY_ASSIGN(const CheckedDeliverable c, validate_deliverable(d));
  if (d.id) {
    CVZ_TRY_ASSIGN(const bool live, live_deliverable_of(conn, *d.id, d.stage_id));
    if (!live) return CommandError::not_found("Deliverable not found.");
  }
  return with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Result<int32_t> {
    const std::string now = now_timestamp();
    // Weights are stored as integers with four decimal places, so 2.5 becomes 25000.
    CVZ_TRY_ASSIGN(const int64_t weight_s, scale_quantity_or_error(c.weight, "Weight"));
    const std::optional<int64_t> override_s = scaled_override(c.override_pct);
    int32_t id = 0;
    if (d.id) {
      id = *d.id;
      // The stage is part of the match and is not among the columns set, so an edit cannot move a
      // deliverable to another stage. Its sort position is kept as well.
      CVZ_TRY_STATUS(conn.execute(
          "UPDATE eng_deliverables SET name = ?2, weight_s = ?3, planned = ?4, submitted = ?5, approved = ?6, "
          "earned_override_pct_s = ?7, transmittal_ref = ?8, updated_at = ?9 WHERE id = ?1 AND stage_id = ?10",
          id, c.name, weight_s, c.planned, c.submitted, c.approved, override_s, c.transmittal_ref, now, d.stage_id));
    } else {
      // Deleted deliverables count, so positions are never reused.
      CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT COALESCE(MAX(sort), -1) + 1 FROM eng_deliverables "
                                              "WHERE stage_id = ?1",
                                              d.stage_id));
      CVZ_TRY_STATUS(st.expect_row());
      // A stage without deliverables starts at 0. With positions 0, 1 and a deleted 2, the next
      // one gets 3.
      const int64_t sort = st.int64(0);
      CVZ_TRY_STATUS(
          conn.execute("INSERT INTO eng_deliverables (uuid, stage_id, name, weight_s, planned, submitted, approved, "
                       "earned_override_pct_s, transmittal_ref, sort, created_at, updated_at) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?11)",
                       new_ulid(), d.stage_id, c.name, weight_s, c.planned, c.submitted, c.approved, override_s,
                       c.transmittal_ref, sort, now));
      id = static_cast<int32_t>(conn.last_insert_rowid());
    }
    // The record as the caller sent it.
    const nlohmann::json after = parse_json(dump_json(to_json_value(d)));
    CVZ_TRY_STATUS(w.audit(s, "eng_deliverable", id, "save", std::nullopt, after));
    return id;
  });
}

// Access depends on the project, and the project is reached only through the deliverable's stage,
// so that look-up comes first and the write opens last.
Status delete_deliverable(Connection& conn, const Session& s, int32_t id, int32_t version) {
  // A deliverable that is already deleted is not found again, so a second deletion is refused. The
  // result is passed on whole, error included, for record_project_for to deal with.
  const auto project_of_deliverable = [&]() -> Result<int32_t> {
    CVZ_TRY_ASSIGN(Statement st,
                   conn.query("SELECT stage_id FROM eng_deliverables WHERE id = ?1 AND deleted_at IS NULL", id));
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (!row) return CommandError::not_found("Deliverable not found.");
    return project_of_record(conn, RecordTable::EngStages, st.int32(0));
  };
  CVZ_TRY_ASSIGN(const int32_t project_id, record_project_for(conn, s, WindowKey::EngineeringBill, Access::Write,
                                                              project_of_deliverable(), "Deliverable not found."));
  auto written = with_project_write(conn, project_id, version, [&](ProjectWrite&) -> Status {
    // The row stays in the table with its deletion mark, which is why its sort position still
    // counts when the next deliverable is added.
    return mark_deleted(conn, DeletedTable::EngDeliverables, id, now_timestamp());
  });
  if (!written.ok()) return std::move(written).error();
  return {};
}

}  // namespace corvane
