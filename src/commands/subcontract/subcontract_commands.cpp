// Commands of a project's subcontracts: the list, the detail, the proposal
// of terms, the save and the delete.
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/subcontract/rows.h"
#include "repo/subcontract/terms.h"

namespace corvane {

// Covers a subcontract from its proposed terms to its deletion. A new one starts with the
// defaults, which come back as the same SubcontractInput that the save takes, so a form can be
// filled, edited and sent back without conversion. Lists, defaults and saves go by project id; the
// detail and the deletion go by the subcontract's id. The handlers add nothing to the repository's
// answers.
#define LIST_SUBCONTRACTS_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListSubcontractsArgs, LIST_SUBCONTRACTS_ARGS)

#define GET_SUBCONTRACT_ARGS(F) F(int32_t, id, "id")
CVZ_ARGS(GetSubcontractArgs, GET_SUBCONTRACT_ARGS)

#define SUBCONTRACT_DEFAULTS_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(SubcontractDefaultsArgs, SUBCONTRACT_DEFAULTS_ARGS)

#define SAVE_SUBCONTRACT_ARGS(F)      \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(SubcontractInput, subcontract, "subcontract")
CVZ_ARGS(SaveSubcontractArgs, SAVE_SUBCONTRACT_ARGS)

#define DELETE_SUBCONTRACT_ARGS(F) \
  F(int32_t, id, "id")             \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteSubcontractArgs, DELETE_SUBCONTRACT_ARGS)

namespace {

Result<std::vector<SubcontractRow>> cmd_list_subcontracts(CommandContext& ctx, const ListSubcontractsArgs& a) {
  return load_subcontract_rows(ctx.db(), ctx.user(), a.project_id);
}

Result<SubcontractDetail> cmd_get_subcontract(CommandContext& ctx, const GetSubcontractArgs& a) {
  return load_subcontract_detail(ctx.db(), ctx.user(), a.id);
}

// Only proposes values: the command is marked as reading, so nothing exists until the save is
// called with them.
Result<SubcontractInput> cmd_subcontract_defaults(CommandContext& ctx, const SubcontractDefaultsArgs& a) {
  return build_subcontract_defaults(ctx.db(), ctx.user(), a.project_id);
}

// The subcontract's own data sits inside a.subcontract, while the project and version stand
// outside it. A change to SubcontractInput therefore reaches both this command and the defaults.
Result<int32_t> cmd_save_subcontract(CommandContext& ctx, const SaveSubcontractArgs& a) {
  return upsert_subcontract(ctx.db(), ctx.user(), a.project_id, a.version, a.subcontract);
}

// Needs no project id, as the subcontract's id is enough to name it.
Status cmd_delete_subcontract(CommandContext& ctx, const DeleteSubcontractArgs& a) {
  return delete_subcontract(ctx.db(), ctx.user(), a.id, a.version);
}

}  // namespace

// The three views carry reading(), the save and the deletion do not. The name in quotes is what
// callers use, so renaming a handler is harmless but changing the string breaks them.
void add_subcontract_commands(std::vector<CommandSpec>& t) {
  t.push_back(
      command<&cmd_list_subcontracts>("list_subcontracts", Gate::Session, "The project's subcontracts.").reading());
  t.push_back(command<&cmd_get_subcontract>("get_subcontract", Gate::Session,
                                            "One subcontract with its lines, certificates and payments.")
                  .reading());
  t.push_back(command<&cmd_subcontract_defaults>("subcontract_defaults", Gate::Session,
                                                 "The starting values of a new subcontract.")
                  .reading());
  t.push_back(command<&cmd_save_subcontract>("save_subcontract", Gate::Session, "Saves a subcontract."));
  t.push_back(command<&cmd_delete_subcontract>("delete_subcontract", Gate::Session, "Deletes a subcontract."));
}

}  // namespace corvane
