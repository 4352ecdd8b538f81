// Not built yet: the schedule health check, time distribution, cash flow and earned value. The rows and argument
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

#define CURVES_FROM_SCHEDULE_ARGS(F)  \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")
CVZ_ARGS(CurvesFromScheduleArgs, CURVES_FROM_SCHEDULE_ARGS)

#define GET_DISTRIBUTION_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(GetDistributionArgs, GET_DISTRIBUTION_ARGS)

#define SET_DISTRIBUTION_ARGS(F)      \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(Json, target, "target")           \
  F(std::string, pct, "pct")
CVZ_ARGS(SetDistributionArgs, SET_DISTRIBUTION_ARGS)

#define APPLY_DISTRIBUTION_SHAPE_ARGS(F) \
  F(int32_t, project_id, "projectId")    \
  F(int32_t, version, "version")         \
  F(Json, target, "target")              \
  F(std::string, shape, "shape")         \
  F(std::string, from, "from")           \
  F(std::string, to, "to")
CVZ_ARGS(ApplyDistributionShapeArgs, APPLY_DISTRIBUTION_SHAPE_ARGS)

#define CLEAR_DISTRIBUTION_ARGS(F)    \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(Json, target, "target")
CVZ_ARGS(ClearDistributionArgs, CLEAR_DISTRIBUTION_ARGS)

#define GET_CASH_FLOW_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(GetCashFlowArgs, GET_CASH_FLOW_ARGS)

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
  t.push_back(pending<CurvesFromScheduleArgs, int32_t>("curves_from_schedule", Gate::Session,
                                                       "Builds the time distribution from the mapped schedule."));
  t.push_back(pending<GetDistributionArgs, Unbuilt<"DistView">>("get_distribution", Gate::Session,
                                                                "The monthly distribution of the bills and items."));
  t.push_back(pending<SetDistributionArgs, void>("set_distribution", Gate::Session,
                                                 "Sets the monthly percentages of a bill or item."));
  t.push_back(pending<ApplyDistributionShapeArgs, void>(
      "apply_distribution_shape", Gate::Session, "Spreads a bill or item over months by a shape between from and to."));
  t.push_back(pending<ClearDistributionArgs, void>("clear_distribution", Gate::Session,
                                                   "Removes the distribution of a bill or item."));
  t.push_back(
      pending<GetCashFlowArgs, Unbuilt<"CashFlowView">>("get_cash_flow", Gate::Session, "The cash-flow forecast."));
  t.push_back(pending<GetEarnedValueArgs, Unbuilt<"EvView">>("get_earned_value", Gate::Session,
                                                             "The earned-value figures by month."));
  t.push_back(pending<StorePeriodPerformanceArgs, void>("store_period_performance", Gate::Session,
                                                        "Stores the figures of one month."));
}

}  // namespace corvane
