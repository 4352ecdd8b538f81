// Commands of the time distribution: the grid, its three edits, curves from
// the schedule, and the cash-flow forecast built on it.
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/schedule/cashflow.h"
#include "repo/schedule/curves.h"
#include "repo/schedule/distribution.h"

namespace corvane {

// Takes the arguments of six commands, hands them to the schedule repository and adds the commands
// to the shared table. Three parts belong together for each command: a field list that CVZ_ARGS
// turns into an argument struct, a handler that takes this struct, and a push_back that ties the
// handler to its public name. The handlers keep no state and return the repository's result as it
// comes, errors included. The edits and the curve build also pass on the version the caller sent,
// while the two views need the project id alone.
#define CURVES_FROM_SCHEDULE_ARGS(F)  \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")
// The second column of the list names the members a handler reads, such as a.project_id, and the
// quoted third column is the argument's outside name, so the two can differ. A type with a bare
// comma, such as a map of two types, would split into two macro arguments and needs an alias
// first.
CVZ_ARGS(CurvesFromScheduleArgs, CURVES_FROM_SCHEDULE_ARGS)

#define GET_DISTRIBUTION_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(GetDistributionArgs, GET_DISTRIBUTION_ARGS)

#define SET_DISTRIBUTION_ARGS(F)      \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(DistTarget, target, "target")     \
  F(std::vector<MonthPctText>, pct, "pct")
CVZ_ARGS(SetDistributionArgs, SET_DISTRIBUTION_ARGS)

#define APPLY_DISTRIBUTION_SHAPE_ARGS(F)          \
  F(int32_t, project_id, "projectId")             \
  F(int32_t, version, "version")                  \
  F(DistTarget, target, "target")                 \
  F(CodeText<CurveShape>, shape, "shape", ByBody) \
  F(std::string, from, "from", Date)              \
  F(std::string, to, "to", Date)
CVZ_ARGS(ApplyDistributionShapeArgs, APPLY_DISTRIBUTION_SHAPE_ARGS)

#define CLEAR_DISTRIBUTION_ARGS(F)    \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(DistTarget, target, "target")
CVZ_ARGS(ClearDistributionArgs, CLEAR_DISTRIBUTION_ARGS)

#define GET_CASH_FLOW_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(GetCashFlowArgs, GET_CASH_FLOW_ARGS)

namespace {

Result<int32_t> cmd_curves_from_schedule(CommandContext& ctx, const CurvesFromScheduleArgs& a) {
  return build_curves_from_schedule(ctx.db(), ctx.user(), a.project_id, a.version);
}

Result<DistView> cmd_get_distribution(CommandContext& ctx, const GetDistributionArgs& a) {
  return build_distribution_view(ctx.db(), ctx.user(), a.project_id);
}

// The month percentages go over as one vector in one call, an empty one included; nothing is added
// up or sorted on the way.
Status cmd_set_distribution(CommandContext& ctx, const SetDistributionArgs& a) {
  return set_distribution(ctx.db(), ctx.user(), a.project_id, a.version, a.target, a.pct);
}

// Order matters in this call: from and to are both strings, so swapping them would still compile.
Status cmd_apply_distribution_shape(CommandContext& ctx, const ApplyDistributionShapeArgs& a) {
  return apply_distribution_shape(ctx.db(), ctx.user(), a.project_id, a.version, a.target, a.shape, a.from, a.to);
}

Status cmd_clear_distribution(CommandContext& ctx, const ClearDistributionArgs& a) {
  return clear_distribution(ctx.db(), ctx.user(), a.project_id, a.version, a.target);
}

Result<CashFlowView> cmd_get_cash_flow(CommandContext& ctx, const GetCashFlowArgs& a) {
  return build_cash_flow_view(ctx.db(), ctx.user(), a.project_id);
}

}  // namespace

// Entries are appended and the table is never cleared, so other areas can add theirs to the same
// vector. The two views alone carry reading(); a command that changes stored data must stay
// without it.
void add_schedule_distribution_commands(std::vector<CommandSpec>& t) {
  t.push_back(command<&cmd_curves_from_schedule>("curves_from_schedule", Gate::Session,
                                                 "Builds the time distribution from the mapped schedule."));
  t.push_back(command<&cmd_get_distribution>("get_distribution", Gate::Session,
                                             "The monthly distribution of the bills and items.")
                  .reading());
  t.push_back(command<&cmd_set_distribution>("set_distribution", Gate::Session,
                                             "Sets the monthly percentages of a bill or item."));
  t.push_back(command<&cmd_apply_distribution_shape>(
      "apply_distribution_shape", Gate::Session, "Spreads a bill or item over months by a shape between from and to."));
  t.push_back(command<&cmd_clear_distribution>("clear_distribution", Gate::Session,
                                               "Removes the distribution of a bill or item."));
  t.push_back(command<&cmd_get_cash_flow>("get_cash_flow", Gate::Session, "The cash-flow forecast.").reading());
}

}  // namespace corvane
