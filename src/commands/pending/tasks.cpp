// Not built yet: QS tasks, the forensic comparison and the consolidated BoQ. The rows and argument records are final,
// so the front end's bindings are; each command answers "This command is not available yet." once its arguments are
// read and its gate passed. The area that builds them moves these rows, with their bodies, into its own file.
#include "commands/areas.h"
#include "commands/command.h"

namespace corvane {

#define GET_QS_CALENDAR_ARGS(F)       \
  F(int32_t, project_id, "projectId") \
  F(std::string, month, "month")
CVZ_ARGS(GetQsCalendarArgs, GET_QS_CALENDAR_ARGS)

#define SAVE_QS_TASK_ARGS(F)          \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(AnyObject, task, "task")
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
  F(std::string, date, "date")        \
  F(bool, done, "done")
CVZ_ARGS(SetQsTaskDoneArgs, SET_QS_TASK_DONE_ARGS)

#define FORENSIC_COMPARE_ARGS(F)  \
  F(int32_t, period_a, "periodA") \
  F(int32_t, period_b, "periodB") \
  F(bool, certified, "certified")
CVZ_ARGS(ForensicCompareArgs, FORENSIC_COMPARE_ARGS)

#define CONSOLIDATED_BOQ_ARGS(F) F(std::vector<int32_t>, project_ids, "projectIds")
CVZ_ARGS(ConsolidatedBoqArgs, CONSOLIDATED_BOQ_ARGS)

void add_pending_tasks_commands(std::vector<CommandSpec>& t) {
  t.push_back(pending<GetQsCalendarArgs, Unbuilt<"CalendarView">>("get_qs_calendar", Gate::Session,
                                                                  "The QS calendar of one month (month as YYYY-MM)."));
  t.push_back(pending<SaveQsTaskArgs, int32_t>("save_qs_task", Gate::Session, "Saves a QS task."));
  t.push_back(pending<DeleteQsTaskArgs, void>("delete_qs_task", Gate::Session, "Deletes a QS task."));
  t.push_back(pending<SetQsTaskDoneArgs, void>("set_qs_task_done", Gate::Session,
                                               "Marks one occurrence of a task done or not done."));
  t.push_back(pending<ForensicCompareArgs, Unbuilt<"ForensicView">>(
      "forensic_compare", Gate::Session,
      "An item-by-item comparison of two payment applications, applied or certified."));
  t.push_back(pending<ConsolidatedBoqArgs, Unbuilt<"ConsolidatedView">>(
      "consolidated_boq", Gate::Session, "The BoQ consolidated across the given projects."));
}

}  // namespace corvane
