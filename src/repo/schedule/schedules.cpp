/*
 * Lists a project's live schedule versions, moves the baseline mark and deletes versions. The two
 * changes take a schedule id, so checked_schedule_project first finds and checks the project
 * behind it. Each then runs inside with_project_write, together with its audit event.
 */
#include "repo/schedule/schedules.h"

#include "app/module_keys.h"
#include "repo/common/checks.h"
#include "repo/common/rows.h"
#include "repo/project_write.h"
#include "util/numbers.h"

namespace corvane {
namespace {

// Reads columns by position, in the order of the SELECT in load_schedule_rows; a column added or
// moved there must be matched here. The three checked integers are read first so that a bad value
// returns an error before the row is built.
Result<ScheduleRow> map_schedule_row(const Statement& st) {
  CVZ_TRY_ASSIGN(const int32_t id, st.checked_int32(0));
  CVZ_TRY_ASSIGN(const int32_t version, st.checked_int32(6));
  CVZ_TRY_ASSIGN(const int32_t activities, st.checked_int32(8));
  return ScheduleRow{id,
                     st.text(1),
                     st.text(2),
                     st.opt_text(3),
                     st.opt_text(4),
                     st.opt_text(5),
                     version,
                     st.boolean(7),
                     activities,
                     format_cents(st.int64(9)),
                     st.text(10)};
}

// Window access first, so ids cannot be probed without it; membership needs the
// schedule's project and follows the look-up.
Result<int32_t> checked_schedule_project(Connection& conn, const Session& s, int32_t schedule_id) {
  // The project is not known yet, so this call passes false for the membership check and 0 as the
  // project.
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::ScheduleImport, Access::Write, false, 0));
  return record_project_for(conn, s, WindowKey::ScheduleImport, Access::Write, schedule_project_id(conn, schedule_id),
                            "Schedule not found.");
}

}  // namespace

Result<std::vector<ScheduleRow>> load_schedule_rows(Connection& conn, const Session& s, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::ScheduleImport, Access::Read, true, project_id));
  CVZ_TRY_ASSIGN(Statement st,
                 conn.query("SELECT id, source_file, name, data_date, start, finish, version, is_baseline, "
                            "activities, cost_c, imported_at FROM schedules WHERE project_id = ?1 AND deleted_at IS "
                            "NULL ORDER BY version DESC",
                            project_id));
  std::vector<ScheduleRow> rows;
  CVZ_TRY_STATUS(for_each_row(st, [&]() -> Status {
    CVZ_TRY_ASSIGN(ScheduleRow r, map_schedule_row(st));
    rows.push_back(std::move(r));
    return {};
  }));
  return rows;
}

Result<int32_t> schedule_project_id(Connection& conn, int32_t schedule_id) {
  CVZ_TRY_ASSIGN(Statement st,
                 conn.query("SELECT project_id FROM schedules WHERE id = ?1 AND deleted_at IS NULL", schedule_id));
  CVZ_TRY_ASSIGN(const bool row, st.step());
  if (!row) return CommandError::not_found("Schedule not found.");
  return st.checked_int32(0);
}

// Takes the list by value so that the match can be moved out of it; a caller that no longer needs
// its list should move it in.
std::optional<ScheduleRow> find_schedule_row(std::vector<ScheduleRow> rows, int32_t schedule_id) {
  for (auto& r : rows) {
    if (r.id == schedule_id) return std::move(r);
  }
  return std::nullopt;
}

// The version is the project's, as with_project_write takes it, and not the version number of the
// schedule.
Status set_schedule_baseline(Connection& conn, const Session& s, int32_t schedule_id, int32_t version) {
  CVZ_TRY_ASSIGN(const int32_t project_id, checked_schedule_project(conn, s, schedule_id));
  // One UPDATE both sets and clears the mark, because id = ?2 yields 1 or 0 for each row: with
  // schedules 4, 7 and 9 and 7 chosen, they get 0, 1 and 0.
  auto written = with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Status {
    // Deleted rows lose the mark too, so at most one row ever carries it.
    CVZ_TRY_STATUS(
        conn.execute("UPDATE schedules SET is_baseline = (id = ?2) WHERE project_id = ?1", project_id, schedule_id));
    return w.audit(s, "schedule", schedule_id, "set_baseline");
  });
  CVZ_TRY_STATUS(written);
  return {};
}

// Deleting the baseline passes the mark to no other version. The project stays without one until
// set_schedule_baseline is called or the next import takes the mark.
Status delete_schedule(Connection& conn, const Session& s, int32_t schedule_id, int32_t version) {
  CVZ_TRY_ASSIGN(const int32_t project_id, checked_schedule_project(conn, s, schedule_id));
  auto written = with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Status {
    CVZ_TRY_STATUS(conn.execute("DELETE FROM schedules WHERE id = ?1", schedule_id));
    return w.audit(s, "schedule", schedule_id, "delete");
  });
  CVZ_TRY_STATUS(written);
  return {};
}

}  // namespace corvane
