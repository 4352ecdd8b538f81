// Commands of the milestone payments window: the list, saves and deletions,
// and the claim of a milestone in the current application. Each reads its
// arguments and calls one repository operation.
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/change/milestones.h"
#include "repo/valuation/reads.h"

namespace corvane {

// Gives the milestone payments window its list, its edits and the step that brings a milestone
// into a payment application. The handlers keep nothing between calls: what they need comes from
// the argument struct and the context, and the repository's Result or Status goes back unchanged.
// A save names the project and carries the whole milestone, while deletion and claim work from the
// milestone's id and a version.
#define LIST_MILESTONES_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListMilestonesArgs, LIST_MILESTONES_ARGS)

#define SAVE_MILESTONE_ARGS(F)        \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(Milestone, milestone, "milestone")
CVZ_ARGS(SaveMilestoneArgs, SAVE_MILESTONE_ARGS)

#define DELETE_MILESTONE_ARGS(F) \
  F(int32_t, id, "id")           \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteMilestoneArgs, DELETE_MILESTONE_ARGS)

#define CLAIM_MILESTONE_ARGS(F)  \
  F(int32_t, id, "id")           \
  F(int32_t, version, "version") \
  F(Which, which, "which")       \
  F(bool, confirm, "confirm")
CVZ_ARGS(ClaimMilestoneArgs, CLAIM_MILESTONE_ARGS)

namespace {

Result<std::vector<Milestone>> cmd_list_milestones(CommandContext& ctx, const ListMilestonesArgs& a) {
  return load_milestones(ctx.db(), ctx.user(), a.project_id);
}

Result<int32_t> cmd_save_milestone(CommandContext& ctx, const SaveMilestoneArgs& a) {
  // There is no separate command for adding: a new and a changed milestone take this same path,
  // and telling them apart is left to the repository.
  return save_milestone(ctx.db(), ctx.user(), a.project_id, a.version, a.milestone);
}

Status cmd_delete_milestone(CommandContext& ctx, const DeleteMilestoneArgs& a) {
  return delete_milestone(ctx.db(), ctx.user(), a.id, a.version);
}

Status cmd_claim_milestone(CommandContext& ctx, const ClaimMilestoneArgs& a) {
  // which and confirm are passed on as the caller gave them. The handler neither picks the
  // application nor asks for the confirmation, so a refusal comes back through the Status.
  return claim_milestone(ctx.db(), ctx.user(), a.id, a.version, a.which, a.confirm);
}

}  // namespace

// The list is the one entry marked reading(); the other three change stored data and must stay
// without the mark.
void add_milestone_commands(std::vector<CommandSpec>& t) {
  t.push_back(command<&cmd_list_milestones>("list_milestones", Gate::Session, "The milestones.").reading());
  t.push_back(command<&cmd_save_milestone>("save_milestone", Gate::Session, "Saves a milestone."));
  t.push_back(command<&cmd_delete_milestone>("delete_milestone", Gate::Session, "Deletes a milestone."));
  t.push_back(command<&cmd_claim_milestone>(
      "claim_milestone", Gate::Session,
      "Claims a milestone in the draft payment application, or certifies it in the submitted one."));
}

}  // namespace corvane
