// Commands of an application's life cycle and its payment log: moving an
// application by hand, and listing, recording and withdrawing payments.
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/valuation/payments.h"
#include "repo/valuation/period_lifecycle.h"

namespace corvane {

// Four commands move an application or work on the payment log, each through one repository call
// whose result is returned unchanged. The three that change something carry a version from the
// caller; the listing needs only a project. Moving and paying name the application by period_id,
// while deleting names the payment itself.
#define TRANSITION_PERIOD_ARGS(F)                     \
  F(int32_t, period_id, "periodId")                   \
  F(int32_t, version, "version")                      \
  F(CodeText<PeriodAction>, action, "action", ByBody) \
  F(std::optional<std::string>, on, "on", Date)
CVZ_ARGS(TransitionPeriodArgs, TRANSITION_PERIOD_ARGS)

#define LIST_PAYMENTS_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListPaymentsArgs, LIST_PAYMENTS_ARGS)

#define ADD_PAYMENT_ARGS(F)                \
  F(int32_t, period_id, "periodId")        \
  F(int32_t, version, "version")           \
  F(std::string, date, "date", Date)       \
  F(std::string, amount, "amount", Number) \
  F(std::string, reference, "reference", Id)
CVZ_ARGS(AddPaymentArgs, ADD_PAYMENT_ARGS)

#define DELETE_PAYMENT_ARGS(F)        \
  F(int32_t, payment_id, "paymentId") \
  F(int32_t, version, "version")
CVZ_ARGS(DeletePaymentArgs, DELETE_PAYMENT_ARGS)

namespace {

// Answers the project's version as the change left it.
Result<int32_t> cmd_transition_period(CommandContext& ctx, const TransitionPeriodArgs& a) {
  // The caller names an action, not a target status, so which status follows is settled in the
  // repository call. The date is optional, and one that was not given arrives as an empty
  // optional.
  return change_period_status(ctx.db(), ctx.user(), a.period_id, a.version, a.action, a.on);
}

Result<std::vector<Payment>> cmd_list_payments(CommandContext& ctx, const ListPaymentsArgs& a) {
  return load_payments(ctx.db(), ctx.user(), a.project_id);
}

// Answers only a status, so unlike transition_period it hands the caller no new version.
Status cmd_add_payment(CommandContext& ctx, const AddPaymentArgs& a) {
  // The amount stays text on its way through, so no binary floating point can round it here. Date,
  // amount and reference are neighbouring strings, and the compiler would not catch a swap.
  return record_payment(ctx.db(), ctx.user(), a.period_id, a.version, a.date, a.amount, a.reference);
}

Status cmd_delete_payment(CommandContext& ctx, const DeletePaymentArgs& a) {
  return remove_payment(ctx.db(), ctx.user(), a.payment_id, a.version);
}

}  // namespace

void add_valuation_lifecycle_commands(std::vector<CommandSpec>& t) {
  t.push_back(command<&cmd_transition_period>("transition_period", Gate::Session,
                                              "Moves a payment application to its next status."));
  // The only one of the four marked reading(); a command added here that changes data should
  // follow the others.
  t.push_back(command<&cmd_list_payments>("list_payments", Gate::Session, "The payments received.").reading());
  t.push_back(
      command<&cmd_add_payment>("add_payment", Gate::Session, "Records a payment against a payment application."));
  t.push_back(command<&cmd_delete_payment>("delete_payment", Gate::Session, "Deletes a payment."));
}

}  // namespace corvane
