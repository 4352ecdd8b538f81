// Commands that fill a payment application's item quantities and the
// summary of the BoQ by valuation basis. Each reads its arguments and calls
// one repository operation.
#include "app/valuation_cache.h"
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/valuation/basis_summary.h"
#include "repo/valuation/period_quantities.h"
#include "repo/valuation/time_related.h"

namespace corvane {

// Two commands change an application's quantities, one from edits the caller lists and one from
// the time-related items, and a third reads the amounts by valuation basis for a whole project.
// Both changes carry the caller's version to the repository, while the summary needs none. Only
// the listed edits are passed along with the workspace's valuation cache.
#define SET_PERIOD_QUANTITIES_ARGS(F) \
  F(int32_t, period_id, "periodId")   \
  F(int32_t, version, "version")      \
  F(std::vector<QtyEdit>, edits, "edits")
CVZ_ARGS(SetPeriodQuantitiesArgs, SET_PERIOD_QUANTITIES_ARGS)

#define BASIS_SUMMARY_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(BasisSummaryArgs, BASIS_SUMMARY_ARGS)

#define APPLY_TIME_RELATED_ARGS(F)  \
  F(int32_t, period_id, "periodId") \
  F(int32_t, version, "version")
CVZ_ARGS(ApplyTimeRelatedArgs, APPLY_TIME_RELATED_ARGS)

namespace {

Result<PeriodPatch> cmd_set_period_quantities(CommandContext& ctx, const SetPeriodQuantitiesArgs& a) {
  const auto cache = workspace_valuation_cache(ctx.state);
  // All edits go down in one call under one version, so a caller can set several quantities
  // without fetching a new version between them.
  return set_period_quantities(ctx.db(), ctx.user(), a.period_id, a.version, a.edits, cache.get());
}

Result<std::vector<BasisRow>> cmd_basis_summary(CommandContext& ctx, const BasisSummaryArgs& a) {
  return load_basis_summary(ctx.db(), ctx.user(), a.project_id);
}

// The caller supplies no quantities, only the application and its version. The answer is a single
// integer rather than the PeriodPatch that set_period_quantities returns.
Result<int32_t> cmd_apply_time_related(CommandContext& ctx, const ApplyTimeRelatedArgs& a) {
  return apply_time_related_items(ctx.db(), ctx.user(), a.period_id, a.version);
}

}  // namespace

void add_valuation_quantity_commands(std::vector<CommandSpec>& t) {
  t.push_back(command<&cmd_set_period_quantities>("set_period_quantities", Gate::Session,
                                                  "Sets quantities of a payment application."));
  // Marked reading(), unlike its two neighbours, which change quantities.
  t.push_back(command<&cmd_basis_summary>("basis_summary", Gate::Session, "The amounts by valuation basis.").reading());
  t.push_back(command<&cmd_apply_time_related>("apply_time_related", Gate::Session,
                                               "Applies the time-related items to a payment application."));
}

}  // namespace corvane
