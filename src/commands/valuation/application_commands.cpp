// Commands of payment applications: a project's contract terms, the list of
// its applications, one application in full, and opening and withdrawing
// applications. Each reads its arguments and calls one repository operation.
#include "commands/bodies.h"
#include "repo/valuation/period_opening.h"
#include "repo/valuation/periods.h"
#include "repo/valuation/terms.h"

namespace corvane {
namespace {

Result<Json> cmd_get_terms(CommandContext& ctx) {
  return json_or(load_terms(ctx.db(), ctx.user(), ctx.args.int32("projectId")));
}

Result<Json> cmd_update_terms(CommandContext& ctx) {
  return json_or(save_terms(ctx.db(), ctx.user(), ctx.args.int32("projectId"), ctx.args.int32("version"),
                            ctx.args.record<Terms>("terms")));
}

Result<Json> cmd_start_next_period(CommandContext& ctx) {
  return json_or(open_next_period(ctx.db(), ctx.user(), ctx.args.int32("projectId"), ctx.args.int32("version"),
                                  ctx.args.opt_text("cutoff")));
}

Result<Json> cmd_delete_period(CommandContext& ctx) {
  return null_or(delete_last_period(ctx.db(), ctx.user(), ctx.args.int32("periodId"), ctx.args.int32("version")));
}

Result<Json> cmd_list_periods(CommandContext& ctx) {
  return json_or(load_periods_view(ctx.db(), ctx.user(), ctx.args.int32("projectId")));
}

Result<Json> cmd_get_period(CommandContext& ctx) {
  return json_or(load_period_detail(ctx.db(), ctx.user(), ctx.args.int32("periodId")));
}

}  // namespace

void install_valuation_bodies(std::vector<CommandSpec>& table) {
  set_body(table, "get_terms", cmd_get_terms);
  set_body(table, "list_periods", cmd_list_periods);
  set_body(table, "get_period", cmd_get_period);
  set_body(table, "update_terms", cmd_update_terms);
  set_body(table, "start_next_period", cmd_start_next_period);
  set_body(table, "delete_period", cmd_delete_period);
}

}  // namespace corvane
