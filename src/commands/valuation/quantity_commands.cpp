// Commands that fill a payment application's item quantities and the
// summary of the BoQ by valuation basis. Each reads its arguments and calls
// one repository operation.
#include "commands/bodies.h"
#include "repo/valuation/basis_summary.h"
#include "repo/valuation/period_quantities.h"
#include "repo/valuation/time_related.h"

namespace corvane {
namespace {

Result<Json> cmd_set_period_quantities(CommandContext& ctx) {
  return json_or(set_period_quantities(ctx.db(), ctx.user(), ctx.args.int32("periodId"), ctx.args.int32("version"),
                                       ctx.args.record<std::vector<QtyEdit>>("edits")));
}

Result<Json> cmd_basis_summary(CommandContext& ctx) {
  return json_or(load_basis_summary(ctx.db(), ctx.user(), ctx.args.int32("projectId")));
}

Result<Json> cmd_apply_time_related(CommandContext& ctx) {
  return json_or(
      apply_time_related_items(ctx.db(), ctx.user(), ctx.args.int32("periodId"), ctx.args.int32("version")));
}

}  // namespace

void install_period_edit_bodies(std::vector<CommandSpec>& table) {
  set_body(table, "set_period_quantities", cmd_set_period_quantities);
  set_body(table, "basis_summary", cmd_basis_summary);
  set_body(table, "apply_time_related", cmd_apply_time_related);
}

}  // namespace corvane
