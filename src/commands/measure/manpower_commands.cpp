// Commands of the manpower attendance window: positions, staff and the
// month grid with its cell edits.
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/measure/attendance.h"
#include "repo/measure/manpower.h"

namespace corvane {

// Serves the attendance grid: one command loads a month, and four others change positions, staff
// and grid cells. The argument records decide the JSON keys the front end sends, and the cmd_
// functions spread a record's members into a repository call together with the context's database
// and user. No state is kept between calls, so the project and version have to come with the
// arguments each time they are needed.
#define ATTENDANCE_MONTH_ARGS(F)      \
  F(int32_t, project_id, "projectId") \
  F(std::string, month, "month", Date)
CVZ_ARGS(AttendanceMonthArgs, ATTENDANCE_MONTH_ARGS)

#define SAVE_POSITION_ARGS(F)         \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(Position, position, "position")
CVZ_ARGS(SavePositionArgs, SAVE_POSITION_ARGS)

#define SAVE_STAFF_ARGS(F)            \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(StaffMember, staff, "staff")
CVZ_ARGS(SaveStaffArgs, SAVE_STAFF_ARGS)

#define DELETE_STAFF_ARGS(F) \
  F(int32_t, id, "id")       \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteStaffArgs, DELETE_STAFF_ARGS)

#define SET_ATTENDANCE_ARGS(F)        \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(std::vector<AttendanceEdit>, edits, "edits")
CVZ_ARGS(SetAttendanceArgs, SET_ATTENDANCE_ARGS)

namespace {

// The month stays text all the way to load_attendance_month; nothing is parsed in this function.
Result<AttendanceMonth> cmd_attendance_month(CommandContext& ctx, const AttendanceMonthArgs& a) {
  return load_attendance_month(ctx.db(), ctx.user(), a.project_id, a.month);
}

Result<int32_t> cmd_save_position(CommandContext& ctx, const SavePositionArgs& a) {
  return upsert_position(ctx.db(), ctx.user(), a.project_id, a.version, a.position);
}

Result<int32_t> cmd_save_staff(CommandContext& ctx, const SaveStaffArgs& a) {
  return upsert_staff_member(ctx.db(), ctx.user(), a.project_id, a.version, a.staff);
}

// Staff are deleted by row id and version alone. Unlike the save commands, no project id is sent
// along.
Status cmd_delete_staff(CommandContext& ctx, const DeleteStaffArgs& a) {
  return delete_staff_member(ctx.db(), ctx.user(), a.id, a.version);
}

// Takes a list of edits under a single version, so several changed cells travel in one call. An
// empty list is not filtered out here and reaches apply_attendance_edits as it is.
Status cmd_set_attendance(CommandContext& ctx, const SetAttendanceArgs& a) {
  return apply_attendance_edits(ctx.db(), ctx.user(), a.project_id, a.version, a.edits);
}

}  // namespace

// The functions are passed as template arguments, so a row is bound to its body at compile time.
// Renaming a cmd_ function is local to this file, while the quoted name is what callers use.
void add_measure_manpower_commands(std::vector<CommandSpec>& t) {
  t.push_back(command<&cmd_attendance_month>("attendance_month", Gate::Session,
                                             "Positions, staff and attendance of one month (month as YYYY-MM).")
                  .reading());
  t.push_back(command<&cmd_save_position>("save_position", Gate::Session, "Saves a manpower position."));
  t.push_back(command<&cmd_save_staff>("save_staff", Gate::Session, "Saves a staff member."));
  t.push_back(command<&cmd_delete_staff>("delete_staff", Gate::Session, "Deletes a staff member."));
  t.push_back(command<&cmd_set_attendance>("set_attendance", Gate::Session, "Sets attendance entries."));
}

}  // namespace corvane
