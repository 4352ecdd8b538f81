// Commands of the workspace-wide subcontractor pool.
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/subcontract/directory.h"

namespace corvane {

// Lists, saves and deletes subcontractors for the workspace as a whole, so none of the three
// commands takes a project id. The list returns the same Subcontractor type that the save accepts,
// which lets a caller send an edited entry straight back. No version is passed by either write.
#define SAVE_SUBCONTRACTOR_ARGS(F) F(Subcontractor, subcontractor, "subcontractor")
CVZ_ARGS(SaveSubcontractorArgs, SAVE_SUBCONTRACTOR_ARGS)

#define DELETE_SUBCONTRACTOR_ARGS(F) F(int32_t, id, "id")
CVZ_ARGS(DeleteSubcontractorArgs, DELETE_SUBCONTRACTOR_ARGS)

namespace {

// The command has no arguments, yet the handler keeps the two-parameter form of the others by
// taking an unnamed NoArgs.
Result<std::vector<Subcontractor>> cmd_list_subcontractors(CommandContext& ctx, const NoArgs&) {
  return load_subcontractors(ctx.db(), ctx.user());
}

// One call serves new and existing entries, and the repository's number is returned unchanged.
Result<int32_t> cmd_save_subcontractor(CommandContext& ctx, const SaveSubcontractorArgs& a) {
  return upsert_subcontractor(ctx.db(), ctx.user(), a.subcontractor);
}

Status cmd_delete_subcontractor(CommandContext& ctx, const DeleteSubcontractorArgs& a) {
  return delete_subcontractor(ctx.db(), ctx.user(), a.id);
}

}  // namespace

void add_subcontract_directory_commands(std::vector<CommandSpec>& t) {
  t.push_back(command<&cmd_list_subcontractors>("list_subcontractors", Gate::Session, "The subcontractor directory.")
                  .reading());
  t.push_back(command<&cmd_save_subcontractor>("save_subcontractor", Gate::Session, "Saves a subcontractor."));
  t.push_back(command<&cmd_delete_subcontractor>("delete_subcontractor", Gate::Session, "Deletes a subcontractor."));
}

}  // namespace corvane
