// Commands of an application's own values: adding a past certificate and
// editing the header values (cut-off, materials on site, deductions,
// certificate reference, notes). Each reads its arguments and calls one
// repository operation.
#include "app/valuation_cache.h"
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/valuation/period_values.h"
#include "repo/valuation/reads.h"

namespace corvane {

// Two editing commands hand their arguments to one repository operation each, together with the
// version the caller supplied. The handlers compare nothing themselves, so a refusal by the
// repository comes back through the returned Result. Only the edit of an existing application also
// passes the workspace's valuation cache.
#define SET_PERIOD_VALUES_ARGS(F)   \
  F(int32_t, period_id, "periodId") \
  F(int32_t, version, "version")    \
  F(PeriodValues, values, "values")
CVZ_ARGS(SetPeriodValuesArgs, SET_PERIOD_VALUES_ARGS)

#define ADD_HISTORY_PERIOD_ARGS(F)                                 \
  F(int32_t, project_id, "projectId")                              \
  F(int32_t, version, "version")                                   \
  F(std::string, cutoff, "cutoff", Date)                           \
  F(CodeText<ApplicationStatus>, status, "status", ByBody)         \
  F(std::optional<std::string>, certified_at, "certifiedAt", Date) \
  F(std::string, ipc_ref, "ipcRef", Id)                            \
  F(Hist, hist, "hist")
CVZ_ARGS(AddHistoryPeriodArgs, ADD_HISTORY_PERIOD_ARGS)

namespace {

Result<int32_t> cmd_add_history_period(CommandContext& ctx, const AddHistoryPeriodArgs& a) {
  // Arguments are matched by position: project_id and version are both int32_t, so swapping them
  // would still compile. A certified_at that was not given goes on as an empty optional.
  return add_past_certificate(ctx.db(), ctx.user(), a.project_id, a.version, a.cutoff, a.status, a.certified_at,
                              a.ipc_ref, a.hist);
}

Result<PeriodPatch> cmd_set_period_values(CommandContext& ctx, const SetPeriodValuesArgs& a) {
  // The local keeps the handle alive until set_period_values returns, as that function is given
  // only the raw pointer.
  const auto cache = workspace_valuation_cache(ctx.state);
  return set_period_values(ctx.db(), ctx.user(), a.period_id, a.version, a.values, cache.get());
}

}  // namespace

// Appends to the caller's table and leaves the entries already there in place. Neither command is
// marked reading(), since both change stored values.
void add_valuation_header_commands(std::vector<CommandSpec>& t) {
  t.push_back(command<&cmd_set_period_values>("set_period_values", Gate::Session,
                                              "Sets the other values of a payment application."));
  t.push_back(command<&cmd_add_history_period>("add_history_period", Gate::Session,
                                               "Adds a past certificate with its stored values."));
}

}  // namespace corvane
