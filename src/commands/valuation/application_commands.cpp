// Commands of payment applications: a project's contract terms, the list of
// its applications, one application in full, opening and withdrawing
// applications, which of them proposed item figures would move and which
// items the latest issued certificate counts. Each reads its arguments and
// calls one repository operation.
#include "app/valuation_cache.h"
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/valuation/item_shifts.h"
#include "repo/valuation/period_opening.h"
#include "repo/valuation/periods.h"
#include "repo/valuation/terms.h"

namespace corvane {

// Manages a project's contract terms and its payment applications, and answers two questions about
// items already applied for or certified. Terms, opening and withdrawal go straight to the
// repository. The four views that need valued applications first fetch the workspace's valuation
// cache from the application state and lend it to the repository for the length of the call. The
// project id leads to the list, and a period id then leads to one application.
#define GET_TERMS_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(GetTermsArgs, GET_TERMS_ARGS)

#define UPDATE_TERMS_ARGS(F)          \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(Terms, terms, "terms")
CVZ_ARGS(UpdateTermsArgs, UPDATE_TERMS_ARGS)

#define LIST_PERIODS_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListPeriodsArgs, LIST_PERIODS_ARGS)

#define GET_PERIOD_ARGS(F) F(int32_t, period_id, "periodId")
CVZ_ARGS(GetPeriodArgs, GET_PERIOD_ARGS)

#define START_NEXT_PERIOD_ARGS(F)     \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(std::optional<std::string>, cutoff, "cutoff", Date)
CVZ_ARGS(StartNextPeriodArgs, START_NEXT_PERIOD_ARGS)

#define DELETE_PERIOD_ARGS(F)       \
  F(int32_t, period_id, "periodId") \
  F(int32_t, version, "version")
CVZ_ARGS(DeletePeriodArgs, DELETE_PERIOD_ARGS)

#define ITEM_SHIFTS_ARGS(F)           \
  F(int32_t, project_id, "projectId") \
  F(std::vector<ProposedItem>, items, "items")
CVZ_ARGS(ItemShiftsArgs, ITEM_SHIFTS_ARGS)

#define ISSUED_ITEMS_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(IssuedItemsArgs, ISSUED_ITEMS_ARGS)

namespace {

Result<Terms> cmd_get_terms(CommandContext& ctx, const GetTermsArgs& a) {
  return load_terms(ctx.db(), ctx.user(), a.project_id);
}

// The terms are sent as one whole Terms value, the type that get_terms returns, so a caller can
// load, edit and send back. No cache is passed or cleared here.
Result<int32_t> cmd_update_terms(CommandContext& ctx, const UpdateTermsArgs& a) {
  return save_terms(ctx.db(), ctx.user(), a.project_id, a.version, a.terms);
}

// The cutoff is optional; when absent it goes on as an empty optional and no date is filled in
// here.
Result<int32_t> cmd_start_next_period(CommandContext& ctx, const StartNextPeriodArgs& a) {
  return open_next_period(ctx.db(), ctx.user(), a.project_id, a.version, a.cutoff);
}

// The caller still names the period, although the operation concerns the last one, so the request
// says which application it means to withdraw.
Status cmd_delete_period(CommandContext& ctx, const DeletePeriodArgs& a) {
  return delete_last_period(ctx.db(), ctx.user(), a.period_id, a.version);
}

// The local must stay: it holds the cache while the repository uses the bare pointer from get().
// The pointer is only lent for this call. The three handlers below follow the same pattern.
Result<PeriodsView> cmd_list_periods(CommandContext& ctx, const ListPeriodsArgs& a) {
  const auto cache = workspace_valuation_cache(ctx.state);
  return load_periods_view(ctx.db(), ctx.user(), a.project_id, cache.get());
}

Result<PeriodDetail> cmd_get_period(CommandContext& ctx, const GetPeriodArgs& a) {
  const auto cache = workspace_valuation_cache(ctx.state);
  return load_period_detail(ctx.db(), ctx.user(), a.period_id, cache.get());
}

// The proposed items are input to a comparison and are not saved, which is why the command can be
// marked as reading despite carrying item figures. The whole list goes over in one call, so the
// answer covers the proposals taken together.
Result<std::vector<ShiftedApplication>> cmd_applications_moved_by(CommandContext& ctx, const ItemShiftsArgs& a) {
  const auto cache = workspace_valuation_cache(ctx.state);
  return load_item_shifts(ctx.db(), ctx.user(), a.project_id, a.items, cache.get());
}

// Takes no proposed figures, unlike the handler above; the project id alone decides the answer.
Result<IssuedItems> cmd_issued_items_of_project(CommandContext& ctx, const IssuedItemsArgs& a) {
  const auto cache = workspace_valuation_cache(ctx.state);
  return load_issued_items(ctx.db(), ctx.user(), a.project_id, cache.get());
}

}  // namespace

// Six entries are marked as reading. The three without the mark are the update of the terms, the
// opening and the deletion, which are also the three that carry a version.
void add_valuation_application_commands(std::vector<CommandSpec>& t) {
  t.push_back(command<&cmd_get_terms>("get_terms", Gate::Session, "The project's contract terms.").reading());
  t.push_back(command<&cmd_update_terms>("update_terms", Gate::Session, "Changes the project's contract terms."));
  t.push_back(command<&cmd_list_periods>("list_periods", Gate::Session,
                                         "The project's payment applications with their summaries.")
                  .reading());
  t.push_back(command<&cmd_get_period>("get_period", Gate::Session, "One payment application in full.").reading());
  t.push_back(command<&cmd_applications_moved_by>(
                  "applications_moved_by", Gate::Session,
                  "The submitted, certified and paid applications that proposed item figures would move.")
                  .reading());
  t.push_back(command<&cmd_issued_items_of_project>(
                  "issued_items_of_project", Gate::Session,
                  "The items any issued certificate holds, and whether any application has gone out.")
                  .reading());
  t.push_back(command<&cmd_start_next_period>("start_next_period", Gate::Session,
                                              "Opens the next payment application as a draft."));
  t.push_back(command<&cmd_delete_period>("delete_period", Gate::Session,
                                          "Deletes the last payment application while it is a draft."));
}

}  // namespace corvane
