// Commands of payment applications that only read: a project's contract
// terms, the list of its applications and one application in full.
#include "commands/bodies.h"
#include "repo/periods.h"
#include "repo/terms.h"

namespace corvane {
namespace {

template <class T>
Result<Json> json_or(Result<T> r) {
  if (!r.ok()) return std::move(r).error();
  return to_json_value(r.value());
}

Result<Json> cmd_get_terms(CommandContext& ctx) {
  return json_or(load_terms(ctx.db(), ctx.user(), ctx.args.int32("projectId")));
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
}

}  // namespace corvane
