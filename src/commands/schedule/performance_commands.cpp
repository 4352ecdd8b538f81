// Commands of earned value, the stored period performance and the schedule
// health check.
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/schedule/earned_value.h"
#include "repo/schedule/health.h"

namespace corvane {

// Serves two computed views, schedule health and earned value, and one write that stores a month's
// figures. All three start from a project id and return what the repository gives back. The write
// takes a month and a version but no figures, so the caller cannot supply the numbers to be
// stored.
#define SCHEDULE_HEALTH_CHECK_ARGS(F) \
  F(int32_t, project_id, "projectId") \
  F(std::optional<int32_t>, schedule_id, "scheduleId")
CVZ_ARGS(ScheduleHealthCheckArgs, SCHEDULE_HEALTH_CHECK_ARGS)

#define GET_EARNED_VALUE_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(GetEarnedValueArgs, GET_EARNED_VALUE_ARGS)

#define STORE_PERIOD_PERFORMANCE_ARGS(F) \
  F(int32_t, project_id, "projectId")    \
  F(int32_t, version, "version")         \
  F(std::string, month, "month", Date)
CVZ_ARGS(StorePeriodPerformanceArgs, STORE_PERIOD_PERFORMANCE_ARGS)

namespace {

// The schedule id is optional and is passed on as it is. An absent id stays an empty optional and
// is not turned into 0, so the repository can tell "none named" from a real id.
Result<HealthView> cmd_schedule_health_check(CommandContext& ctx, const ScheduleHealthCheckArgs& a) {
  return build_health_view(ctx.db(), ctx.user(), a.project_id, a.schedule_id);
}

Result<EvView> cmd_get_earned_value(CommandContext& ctx, const GetEarnedValueArgs& a) {
  return build_earned_value_view(ctx.db(), ctx.user(), a.project_id);
}

// The month is text and comes after the version, in the order the repository call expects.
Status cmd_store_period_performance(CommandContext& ctx, const StorePeriodPerformanceArgs& a) {
  return store_period_performance(ctx.db(), ctx.user(), a.project_id, a.version, a.month);
}

}  // namespace

void add_schedule_performance_commands(std::vector<CommandSpec>& t) {
  t.push_back(
      command<&cmd_schedule_health_check>("schedule_health_check", Gate::Session, "The quality checks of a schedule.")
          .reading());
  t.push_back(command<&cmd_get_earned_value>("get_earned_value", Gate::Session, "The earned-value figures by month.")
                  .reading());
  t.push_back(command<&cmd_store_period_performance>("store_period_performance", Gate::Session,
                                                     "Stores the figures of one month."));
}

}  // namespace corvane
