#include "repo/measure/attendance.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "domain/measure/month_values.h"
#include "repo/common/checks.h"
#include "repo/common/rows.h"
#include "repo/project_write.h"
#include "util/error.h"
#include "util/json_text.h"
#include "util/numbers.h"
#include "util/text.h"

namespace corvane {
namespace {

// A row of the position queries here: id, title, unit, rate_s, item_id.
Position position_of_row(const Statement& st) {
  return {st.int32(0), st.text(1), st.text(2), format_scaled(st.int64(3)), st.opt_int32(4)};
}

Result<std::vector<Position>> live_positions(Connection& conn, int32_t project_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT id, title, unit, rate_s, item_id FROM positions "
                                          "WHERE project_id = ?1 AND deleted_at IS NULL ORDER BY title",
                                          project_id));
  std::vector<Position> out;
  CVZ_TRY_STATUS(for_each_row(st, [&] { out.push_back(position_of_row(st)); }));
  return out;
}

// A row of the staff queries here: id, name, id_no, position_id, start, end.
StaffMember staff_of_row(const Statement& st) {
  return {st.int32(0), st.text(1), st.text(2), st.int32(3), st.opt_text(4), st.opt_text(5)};
}

Result<std::vector<StaffMember>> live_staff(Connection& conn, int32_t project_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT id, name, id_no, position_id, start, \"end\" FROM staff "
                                          "WHERE project_id = ?1 AND deleted_at IS NULL ORDER BY name",
                                          project_id));
  std::vector<StaffMember> out;
  CVZ_TRY_STATUS(for_each_row(st, [&] { out.push_back(staff_of_row(st)); }));
  return out;
}

// The deleted rows among `ids`, by name or title, so the month names them
// rather than showing their ids. Nothing is read when none is asked for.
Result<std::vector<StaffMember>> deleted_staff(Connection& conn, int32_t project_id, const std::vector<int32_t>& ids) {
  std::vector<StaffMember> out;
  if (ids.empty()) return out;
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT id, name, id_no, position_id, start, \"end\" FROM staff "
                                          "WHERE project_id = ?1 AND deleted_at IS NOT NULL AND "
                                          "id IN (SELECT value FROM json_each(?2)) ORDER BY name, id",
                                          project_id, dump_json(nlohmann::json(ids))));
  CVZ_TRY_STATUS(for_each_row(st, [&] { out.push_back(staff_of_row(st)); }));
  return out;
}

Result<std::vector<Position>> deleted_positions(Connection& conn, int32_t project_id, const std::vector<int32_t>& ids) {
  std::vector<Position> out;
  if (ids.empty()) return out;
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT id, title, unit, rate_s, item_id FROM positions "
                                          "WHERE project_id = ?1 AND deleted_at IS NOT NULL AND "
                                          "id IN (SELECT value FROM json_each(?2)) ORDER BY title, id",
                                          project_id, dump_json(nlohmann::json(ids))));
  CVZ_TRY_STATUS(for_each_row(st, [&] { out.push_back(position_of_row(st)); }));
  return out;
}

// One edit inside the transaction: the staff member, the day, then the units.
Status apply_edit(Connection& conn, int32_t project_id, const AttendanceEdit& e) {
  CVZ_TRY_ASSIGN(const int32_t owner, project_of_record(conn, RecordTable::Staff, e.staff_id));
  if (owner != project_id) return CommandError::not_found("Staff member not found.");
  CVZ_TRY_ASSIGN(const std::string day, parse_date_input(e.date, "Date"));
  if (trim_ws(e.units).empty())
    return conn.execute("DELETE FROM attendance WHERE staff_id = ?1 AND date = ?2", e.staff_id, day);
  CVZ_TRY_ASSIGN(const Decimal units, parse_number_input(e.units, "Units"));
  // Tested as typed: 31.00001 is refused although it rounds to 31.
  if (units < Decimal() || units > Decimal(31)) return CommandError::invalid("Units must be between 0 and 31.");
  CVZ_TRY_ASSIGN(const int64_t units_s, scale_quantity_or_error(units, "Units"));
  return conn.execute(
      "INSERT INTO attendance (staff_id, date, units_s) VALUES (?1, ?2, ?3) "
      "ON CONFLICT (staff_id, date) DO UPDATE SET units_s = excluded.units_s",
      e.staff_id, day, units_s);
}

}  // namespace

Result<AttendanceMonth> load_attendance_month(Connection& conn, const Session& s, int32_t project_id,
                                              const std::string& month) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Attendance, Access::Read, true, project_id));
  CVZ_TRY_ASSIGN(const Date first, parse_required_date(month + "-01", "Month"));
  const Date next = first.add_months(1);

  AttendanceMonth out;
  CVZ_TRY_ASSIGN(out.positions, live_positions(conn, project_id));
  CVZ_TRY_ASSIGN(out.staff, live_staff(conn, project_id));

  // Deleted staff and positions are joined too, so the month's values hold
  // every recorded day; each is valued at the current position's rate.
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT a.staff_id, a.date, a.units_s, p.id, p.rate_s FROM attendance a "
                                          "JOIN staff s ON s.id = a.staff_id "
                                          "JOIN positions p ON p.id = s.position_id "
                                          "WHERE s.project_id = ?1 AND a.date >= ?2 AND a.date < ?3",
                                          project_id, first.to_string(), next.to_string()));
  MonthValues values;
  std::set<int32_t> staff_seen, positions_seen;
  CVZ_TRY_STATUS(for_each_row(st, [&] {
    const int64_t units_s = st.int64(2);
    out.units[std::to_string(st.int32(0))].emplace(st.text(1), format_scaled(units_s));
    values.add(st.int32(3), units_s, st.int64(4));
    staff_seen.insert(st.int32(0));
    positions_seen.insert(st.int32(3));
  }));
  out.values = values.written();

  // Those of the month's rows no longer listed are named too.
  std::vector<int32_t> gone_staff, gone_positions;
  for (const int32_t id : staff_seen)
    if (std::none_of(out.staff.begin(), out.staff.end(), [&](const StaffMember& m) { return m.id == id; }))
      gone_staff.push_back(id);
  for (const int32_t id : positions_seen)
    if (std::none_of(out.positions.begin(), out.positions.end(), [&](const Position& p) { return p.id == id; }))
      gone_positions.push_back(id);
  CVZ_TRY_ASSIGN(out.deleted_staff, deleted_staff(conn, project_id, gone_staff));
  CVZ_TRY_ASSIGN(out.deleted_positions, deleted_positions(conn, project_id, gone_positions));
  return out;
}

Status apply_attendance_edits(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                              const std::vector<AttendanceEdit>& edits) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Attendance, Access::Write, true, project_id));
  CVZ_TRY_STATUS(with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Status {
    if (edits.empty()) {
      w.unchanged = true;
      return {};
    }
    for (const auto& e : edits) CVZ_TRY_STATUS(apply_edit(conn, project_id, e));
    return w.audit(s, "attendance", std::nullopt, "edit", std::nullopt,
                   nlohmann::json{{"cells", static_cast<int64_t>(edits.size())}});
  }));
  return {};
}

}  // namespace corvane
