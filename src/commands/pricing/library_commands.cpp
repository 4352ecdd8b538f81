// Commands of the BoQ pricing window: the rate library (search, edits, BoQ
// items and workbooks brought in) and rate suggestions with their acceptance.
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/pricing/library.h"
#include "repo/pricing/suggestions.h"

namespace corvane {

// An F entry gives a field's type, its C++ member name and the quoted name the argument has for
// callers; some add a fourth item such as Id or Path. Renaming the member touches only the
// handlers here, while renaming the quoted text changes the command's interface.
#define LIST_RATE_LIBRARY_ARGS(F) F(std::string, query, "query", Id)
// CVZ_ARGS turns the list into the struct its handler takes by const reference, so the macro name
// and the struct name have to be kept in step.
CVZ_ARGS(ListRateLibraryArgs, LIST_RATE_LIBRARY_ARGS)

#define SAVE_LIBRARY_RATE_ARGS(F) F(LibraryRate, rate, "rate")
CVZ_ARGS(SaveLibraryRateArgs, SAVE_LIBRARY_RATE_ARGS)

#define DELETE_LIBRARY_RATE_ARGS(F) F(int32_t, id, "id")
CVZ_ARGS(DeleteLibraryRateArgs, DELETE_LIBRARY_RATE_ARGS)

#define ADD_ITEMS_TO_LIBRARY_ARGS(F)  \
  F(int32_t, project_id, "projectId") \
  F(std::vector<int32_t>, item_ids, "itemIds")
CVZ_ARGS(AddItemsToLibraryArgs, ADD_ITEMS_TO_LIBRARY_ARGS)

#define IMPORT_RATE_LIBRARY_ARGS(F) F(std::string, path, "path", Path)
CVZ_ARGS(ImportRateLibraryArgs, IMPORT_RATE_LIBRARY_ARGS)

#define SUGGEST_RATES_ARGS(F)                                 \
  F(int32_t, project_id, "projectId")                         \
  F(std::optional<std::vector<int32_t>>, item_ids, "itemIds") \
  F(int32_t, min_confidence, "minConfidence")
CVZ_ARGS(SuggestRatesArgs, SUGGEST_RATES_ARGS)

#define ACCEPT_RATES_ARGS(F)          \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(std::vector<RatePair>, rates, "rates")
CVZ_ARGS(AcceptRatesArgs, ACCEPT_RATES_ARGS)

namespace {

Result<std::vector<LibraryRate>> cmd_list_rate_library(CommandContext& ctx, const ListRateLibraryArgs& a) {
  return search_rate_library(ctx.db(), ctx.user(), a.query);
}

Result<int32_t> cmd_save_library_rate(CommandContext& ctx, const SaveLibraryRateArgs& a) {
  return save_library_rate(ctx.db(), ctx.user(), a.rate);
}

// Saving and deleting a library rate take neither a project id nor a version: the user and the
// rate or its id are all that is passed on.
Status cmd_delete_library_rate(CommandContext& ctx, const DeleteLibraryRateArgs& a) {
  return delete_library_rate(ctx.db(), ctx.user(), a.id);
}

Result<int32_t> cmd_add_items_to_library(CommandContext& ctx, const AddItemsToLibraryArgs& a) {
  return add_items_to_library(ctx.db(), ctx.user(), a.project_id, a.item_ids);
}

Result<int32_t> cmd_import_rate_library(CommandContext& ctx, const ImportRateLibraryArgs& a) {
  return import_rate_library(ctx.db(), ctx.user(), a.path);
}

// The optional is handed on as it is: without itemIds the whole project is meant, with [4, 9] only
// those two items. An empty list is still a present value, so do not fold it into the absent case.
Result<std::vector<Suggestion>> cmd_suggest_rates(CommandContext& ctx, const SuggestRatesArgs& a) {
  return suggest_rate_candidates(ctx.db(), ctx.user(), a.project_id, a.item_ids, a.min_confidence);
}

// The one command here with a version, passed along with the project whose items get the rates.
// Both are int32_t, so swapping them would still compile.
Status cmd_accept_rates(CommandContext& ctx, const AcceptRatesArgs& a) {
  return accept_rates(ctx.db(), ctx.user(), a.project_id, a.version, a.rates);
}

}  // namespace

void add_pricing_library_commands(std::vector<CommandSpec>& t) {
  t.push_back(
      command<&cmd_list_rate_library>("list_rate_library", Gate::Session, "Searches the rate library.").reading());
  t.push_back(command<&cmd_save_library_rate>("save_library_rate", Gate::Session, "Saves a library rate."));
  t.push_back(command<&cmd_delete_library_rate>("delete_library_rate", Gate::Session, "Deletes a library rate."));
  t.push_back(command<&cmd_add_items_to_library>("add_items_to_library", Gate::Session,
                                                 "Copies priced BoQ items into the rate library."));
  t.push_back(command<&cmd_import_rate_library>("import_rate_library", Gate::Session,
                                                "Imports library rates from a workbook."));
  // Suggesting is marked reading() and accepting is not: this command only proposes rates, and a
  // separate accept_rates call carries the chosen pairs back to be written.
  t.push_back(
      command<&cmd_suggest_rates>(
          "suggest_rates", Gate::Session,
          "Rate suggestions for the project's items, or only for itemIds when given, at or above minConfidence.")
          .reading());
  t.push_back(command<&cmd_accept_rates>("accept_rates", Gate::Session,
                                         "Writes accepted rate suggestions into the BoQ items."));
}

}  // namespace corvane
