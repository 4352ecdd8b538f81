// Commands of the QS calendar and its tasks, the comparison of two payment
// applications and the BoQ consolidated across projects. Each reads its
// arguments and calls one repository operation.
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/tasks/calendar.h"
#include "repo/tasks/compare.h"
#include "repo/tasks/tasks.h"

namespace corvane {

// Serves a project's task calendar and two read-only reports that go beyond a single record. The
// calendar is read by month, and tasks are changed through three writes that each carry the
// project id and version. The writes do not return the calendar, so a caller has to load the month
// again to see their effect. The two reports stand apart from the tasks: one takes two
// applications, the other a list of projects, and neither takes a version.
#define GET_QS_CALENDAR_ARGS(F)       \
  F(int32_t, project_id, "projectId") \
  F(std::string, month, "month", Date)
CVZ_ARGS(GetQsCalendarArgs, GET_QS_CALENDAR_ARGS)

#define SAVE_QS_TASK_ARGS(F)          \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(QsTask, task, "task")
CVZ_ARGS(SaveQsTaskArgs, SAVE_QS_TASK_ARGS)

#define DELETE_QS_TASK_ARGS(F)        \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(int32_t, id, "id")
CVZ_ARGS(DeleteQsTaskArgs, DELETE_QS_TASK_ARGS)

#define SET_QS_TASK_DONE_ARGS(F)      \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(int32_t, task_id, "taskId")       \
  F(std::string, date, "date", Date)  \
  F(bool, done, "done")
CVZ_ARGS(SetQsTaskDoneArgs, SET_QS_TASK_DONE_ARGS)

#define FORENSIC_COMPARE_ARGS(F)  \
  F(int32_t, period_a, "periodA") \
  F(int32_t, period_b, "periodB") \
  F(bool, certified, "certified")
CVZ_ARGS(ForensicCompareArgs, FORENSIC_COMPARE_ARGS)

#define CONSOLIDATED_BOQ_ARGS(F) F(std::vector<int32_t>, project_ids, "projectIds")
CVZ_ARGS(ConsolidatedBoqArgs, CONSOLIDATED_BOQ_ARGS)

namespace {

// The month is passed as text, in the form given in the command's description.
Result<CalendarView> cmd_get_qs_calendar(CommandContext& ctx, const GetQsCalendarArgs& a) {
  return load_qs_calendar(ctx.db(), ctx.user(), a.project_id, a.month);
}

Result<int32_t> cmd_save_qs_task(CommandContext& ctx, const SaveQsTaskArgs& a) {
  return write_qs_task(ctx.db(), ctx.user(), a.project_id, a.version, a.task);
}

// The task id comes last in both the list and the call. Project, version and id are all int32_t,
// so a changed order would compile and name the wrong record.
Status cmd_delete_qs_task(CommandContext& ctx, const DeleteQsTaskArgs& a) {
  return delete_qs_task(ctx.db(), ctx.user(), a.project_id, a.version, a.id);
}

// A task can occur more than once, so the task id alone does not say what was done: the date picks
// the occurrence. The same command works both ways, with done true setting the mark and false
// taking it back.
Status cmd_set_qs_task_done(CommandContext& ctx, const SetQsTaskDoneArgs& a) {
  return set_qs_task_done(ctx.db(), ctx.user(), a.project_id, a.version, a.task_id, a.date, a.done);
}

// The flag picks the figures for both sides at once: true compares certified with certified, false
// applied with applied, never one with the other. The order of the two periods is kept as sent.
Result<ForensicView> cmd_forensic_compare(CommandContext& ctx, const ForensicCompareArgs& a) {
  return build_forensic_view(ctx.db(), ctx.user(), a.period_a, a.period_b, a.certified);
}

// The ids are passed as sent; duplicates and an empty list are not filtered out here.
Result<ConsolidatedView> cmd_consolidated_boq(CommandContext& ctx, const ConsolidatedBoqArgs& a) {
  return build_consolidated_view(ctx.db(), ctx.user(), a.project_ids);
}

}  // namespace

// The calendar and both reports are marked as reading, the three task writes are not.
void add_tasks_commands(std::vector<CommandSpec>& t) {
  t.push_back(command<&cmd_get_qs_calendar>("get_qs_calendar", Gate::Session,
                                            "The QS calendar of one month (month as YYYY-MM).")
                  .reading());
  t.push_back(command<&cmd_save_qs_task>("save_qs_task", Gate::Session, "Saves a QS task."));
  t.push_back(command<&cmd_delete_qs_task>("delete_qs_task", Gate::Session, "Deletes a QS task."));
  t.push_back(command<&cmd_set_qs_task_done>("set_qs_task_done", Gate::Session,
                                             "Marks one occurrence of a task done or not done."));
  t.push_back(
      command<&cmd_forensic_compare>("forensic_compare", Gate::Session,
                                     "An item-by-item comparison of two payment applications, applied or certified.")
          .reading());
  t.push_back(command<&cmd_consolidated_boq>("consolidated_boq", Gate::Session,
                                             "The BoQ consolidated across the given projects.")
                  .reading());
}

}  // namespace corvane
