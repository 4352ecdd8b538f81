// Commands of an application's life cycle and its payment log: moving an
// application by hand, and listing, recording and withdrawing payments.
#include "commands/bodies.h"
#include "repo/valuation/periods.h"
#include "repo/valuation/payments.h"
#include "repo/valuation/period_lifecycle.h"
#include "repo/project_write.h"

namespace corvane {
namespace {

// Answers the project's version as read back after the commit.
Result<Json> cmd_transition_period(CommandContext& ctx) {
  const int32_t period_id = ctx.args.int32("periodId");
  CVZ_TRY_STATUS(change_period_status(ctx.db(), ctx.user(), period_id, ctx.args.int32("version"),
                                      ctx.args.text("action"), ctx.args.opt_text("on")));
  CVZ_TRY_ASSIGN(const int32_t project_id, period_project_id(ctx.db(), period_id));
  return json_or(read_project_version(ctx.db(), project_id));
}

Result<Json> cmd_list_payments(CommandContext& ctx) {
  return json_or(load_payments(ctx.db(), ctx.user(), ctx.args.int32("projectId")));
}

Result<Json> cmd_add_payment(CommandContext& ctx) {
  return null_or(record_payment(ctx.db(), ctx.user(), ctx.args.int32("periodId"), ctx.args.int32("version"),
                                ctx.args.text("date"), ctx.args.text("amount"), ctx.args.text("reference")));
}

Result<Json> cmd_delete_payment(CommandContext& ctx) {
  return null_or(remove_payment(ctx.db(), ctx.user(), ctx.args.int32("paymentId"), ctx.args.int32("version")));
}

}  // namespace

void install_period_lifecycle_bodies(std::vector<CommandSpec>& table) {
  set_body(table, "transition_period", cmd_transition_period);
  set_body(table, "list_payments", cmd_list_payments);
  set_body(table, "add_payment", cmd_add_payment);
  set_body(table, "delete_payment", cmd_delete_payment);
}

}  // namespace corvane
