/*
 * Saves positions and staff members and deletes staff, each call being one project write. The two
 * upserts share a shape: access first, then trimming and parsing of the input, then a callback
 * that inserts or updates by whether an id was given and adds an audit event. Staff depend on
 * positions, so a position must exist in the project before a member can be saved with it.
 * Deletion starts from the staff id and takes the project from the record.
 */
#include "repo/measure/manpower.h"

#include <nlohmann/json.hpp>

#include "repo/common/checks.h"
#include "repo/common/soft_delete.h"
#include "repo/project_write.h"
#include "util/clock.h"
#include "util/error.h"
#include "util/numbers.h"
#include "util/text.h"
#include "util/ulid.h"

namespace corvane {
namespace {

// The record's project must be the one being written; the not-found text
// names the record.
Status require_in_project(Connection& conn, RecordTable table, int32_t id, int32_t project_id, const char* not_found) {
  // A failed lookup returns its own error here; not_found is used when the record turns out to
  // belong to another project. The updates below filter by id alone and rely on this check to stay
  // inside the project.
  CVZ_TRY_ASSIGN(const int32_t owner, project_of_record(conn, table, id));
  if (owner != project_id) return CommandError::not_found(not_found);
  return {};
}

}  // namespace

Result<int32_t> upsert_position(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                                const Position& position) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Attendance, Access::Write, true, project_id));
  const std::string title = trim_ws_copy(position.title);
  if (title.empty()) return CommandError::invalid("Position title is required.");
  // A title names one trade or role, a line like a name.
  CVZ_TRY_STATUS(check_one_line(title, "Position title"));
  CVZ_TRY_STATUS(check_max_length(title, kMaxLineText, "Position title"));
  // The enum found is not kept: position.unit itself goes into the column as given, unlike the
  // title, which is stored trimmed.
  if (!enum_from_text<PositionUnit>(position.unit)) return CommandError::invalid("Unit must be day, week or month.");
  if (position.item_id)
    CVZ_TRY_STATUS(check_item_link(conn, project_id, *position.item_id, ItemLinkKind::Positions, position.id));
  CVZ_TRY_ASSIGN(const Decimal rate, parse_number_input(position.rate, "Rate"));
  CVZ_TRY_ASSIGN(const int64_t rate_s, scale_quantity_or_error(rate, "Rate"));

  return with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Result<int32_t> {
    const std::string now = now_timestamp();
    int32_t id = 0;
    if (position.id) {
      id = *position.id;
      CVZ_TRY_STATUS(require_in_project(conn, RecordTable::Positions, id, project_id, "Position not found."));
      CVZ_TRY_STATUS(conn.execute(
          "UPDATE positions SET title = ?2, unit = ?3, rate_s = ?4, item_id = ?5, updated_at = ?6 WHERE id = ?1", id,
          title, position.unit, rate_s, position.item_id, now));
    } else {
      CVZ_TRY_STATUS(
          conn.execute("INSERT INTO positions (uuid, project_id, title, unit, rate_s, item_id, created_at, updated_at) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)",
                       new_ulid(), project_id, title, position.unit, rate_s, position.item_id, now));
      id = static_cast<int32_t>(conn.last_insert_rowid());
    }
    // The event is "save" for a new and a changed position alike, and its image is the position as
    // given: a title typed as " Mason " is stored as "Mason" but handed to the audit with its
    // spaces.
    CVZ_TRY_STATUS(w.audit(s, "position", id, "save", std::nullopt, nlohmann::json(to_json_value(position))));
    return id;
  });
}

Result<int32_t> upsert_staff_member(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                                    const StaffMember& staff) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Attendance, Access::Write, true, project_id));
  const std::string name = trim_ws_copy(staff.name);
  if (name.empty()) return CommandError::invalid("Name is required.");
  // Checked on updates as well as inserts, since an update can move the member to another
  // position, and that one must belong to this project too.
  CVZ_TRY_STATUS(
      require_in_project(conn, RecordTable::Positions, staff.position_id, project_id, "Position not found."));
  CVZ_TRY_ASSIGN(const std::optional<std::string> start, parse_optional_date_input(staff.start, "Start"));
  CVZ_TRY_ASSIGN(const std::optional<std::string> end, parse_optional_date_input(staff.end, "End"));

  return with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Result<int32_t> {
    const std::string now = now_timestamp();
    const std::string id_no = trim_ws_copy(staff.id_no);
    int32_t id = 0;
    if (staff.id) {
      id = *staff.id;
      CVZ_TRY_STATUS(require_in_project(conn, RecordTable::Staff, id, project_id, "Staff member not found."));
      // Each listed column is overwritten, so a save without an end date clears the one stored
      // before. The name end is quoted because END is an SQL keyword.
      CVZ_TRY_STATUS(
          conn.execute("UPDATE staff SET name = ?2, id_no = ?3, position_id = ?4, start = ?5, \"end\" = ?6, "
                       "updated_at = ?7 WHERE id = ?1",
                       id, name, id_no, staff.position_id, start, end, now));
    } else {
      CVZ_TRY_STATUS(conn.execute(
          "INSERT INTO staff (uuid, project_id, name, id_no, position_id, start, \"end\", created_at, updated_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)",
          new_ulid(), project_id, name, id_no, staff.position_id, start, end, now));
      id = static_cast<int32_t>(conn.last_insert_rowid());
    }
    // The image holds just the name, as given; id_no, position and dates are not part of it.
    CVZ_TRY_STATUS(w.audit(s, "staff", id, "save", std::nullopt, nlohmann::json{{"name", staff.name}}));
    return id;
  });
}

Status delete_staff_member(Connection& conn, const Session& s, int32_t staff_id, int32_t version) {
  CVZ_TRY_ASSIGN(const int32_t project_id,
                 record_project_for(conn, s, WindowKey::Attendance, Access::Write,
                                    project_of_record(conn, RecordTable::Staff, staff_id), "Record not found."));
  // The ProjectWrite goes unused, as there is no event to add, but going through
  // with_project_write still holds the deletion to the version passed in.
  CVZ_TRY_STATUS(with_project_write(conn, project_id, version, [&](ProjectWrite&) -> Status {
    return mark_deleted(conn, DeletedTable::Staff, staff_id, now_timestamp());
  }));
  return {};
}

}  // namespace corvane
