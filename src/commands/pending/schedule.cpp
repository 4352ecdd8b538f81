// Not built yet: the schedule health check and earned value. The rows and argument
// records are final, so the front end's bindings are; each command answers "This command is not available yet." once
// its arguments are read and its gate passed. The area that builds them moves these rows, with their bodies, into its
// own file.
#include "commands/areas.h"
#include "commands/command.h"
#include "domain/schedule/records.h"

namespace corvane {

#define SCHEDULE_HEALTH_CHECK_ARGS(F) \
  F(int32_t, project_id, "projectId") \
  F(std::optional<int32_t>, schedule_id, "scheduleId")
CVZ_ARGS(ScheduleHealthCheckArgs, SCHEDULE_HEALTH_CHECK_ARGS)

#define GET_EARNED_VALUE_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(GetEarnedValueArgs, GET_EARNED_VALUE_ARGS)

#define STORE_PERIOD_PERFORMANCE_ARGS(F) \
  F(int32_t, project_id, "projectId")    \
  F(int32_t, version, "version")         \
  F(std::string, month, "month")
CVZ_ARGS(StorePeriodPerformanceArgs, STORE_PERIOD_PERFORMANCE_ARGS)

void add_pending_schedule_commands(std::vector<CommandSpec>& t) {
  t.push_back(pending<ScheduleHealthCheckArgs, HealthView>("schedule_health_check", Gate::Session,
                                                           "The quality checks of a schedule."));
  t.push_back(pending<GetEarnedValueArgs, Unbuilt<"EvView">>("get_earned_value", Gate::Session,
                                                             "The earned-value figures by month."));
  t.push_back(pending<StorePeriodPerformanceArgs, void>("store_period_performance", Gate::Session,
                                                        "Stores the figures of one month."));
}

}  // namespace corvane
