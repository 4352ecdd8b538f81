// Commands of an application's own values: adding a past certificate and
// editing the header values (cut-off, materials on site, deductions,
// certificate reference, notes). Each reads its arguments and calls one
// repository operation.
#include "commands/bodies.h"
#include "repo/valuation/period_history.h"
#include "repo/valuation/period_values.h"

namespace corvane {
namespace {

Result<Json> cmd_add_history_period(CommandContext& ctx) {
  const auto& a = ctx.args;
  return json_or(add_past_certificate(ctx.db(), ctx.user(), a.int32("projectId"), a.int32("version"),
                                      a.text("cutoff"), a.text("status"), a.opt_text("certifiedAt"),
                                      a.text("ipcRef"), a.record<Hist>("hist")));
}

Result<Json> cmd_set_period_values(CommandContext& ctx) {
  return json_or(write_period_values(ctx.db(), ctx.user(), ctx.args.int32("periodId"), ctx.args.int32("version"),
                                     ctx.args.record<PeriodValues>("values")));
}

}  // namespace

void install_period_header_bodies(std::vector<CommandSpec>& table) {
  set_body(table, "add_history_period", cmd_add_history_period);
  set_body(table, "set_period_values", cmd_set_period_values);
}

}  // namespace corvane
