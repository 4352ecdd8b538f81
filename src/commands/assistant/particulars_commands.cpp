// The command that writes contract particulars the user accepted into the
// project's terms. The assistant's requests have their own file.
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/assistant/particulars.h"

namespace corvane {

#define APPLY_CONTRACT_PARTICULARS_ARGS(F)                 \
  F(int32_t, project_id, "projectId")                      \
  F(int32_t, version, "version")                           \
  F(std::vector<AiParticular>, particulars, "particulars") \
  F(std::string, source, "source", Id)
CVZ_ARGS(ApplyContractParticularsArgs, APPLY_CONTRACT_PARTICULARS_ARGS)

namespace {

Result<std::vector<std::string>> cmd_apply_contract_particulars(CommandContext& ctx,
                                                                const ApplyContractParticularsArgs& a) {
  return apply_contract_particulars(ctx.db(), ctx.user(), a.project_id, a.version, a.particulars, a.source);
}

}  // namespace

void add_assistant_particulars_commands(std::vector<CommandSpec>& t) {
  t.push_back(command<&cmd_apply_contract_particulars>("apply_contract_particulars", Gate::Session,
                                                       "Applies confirmed contract particulars to the project terms."));
}

}  // namespace corvane
