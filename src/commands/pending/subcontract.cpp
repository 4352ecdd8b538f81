// Not built yet: pushing subcontract quantities into the draft application and checking a subcontractor's application.
// The rows and argument records are final, so the front end's bindings are; each command answers "This command is not
// available yet." once its arguments are read and its gate passed. The area that builds them moves these rows, with
// their bodies, into its own file.
#include "commands/areas.h"
#include "commands/command.h"
#include "domain/subcontract/records.h"

namespace corvane {

#define PUSH_SUBCONTRACTS_TO_IPC_ARGS(F) \
  F(int32_t, project_id, "projectId")    \
  F(int32_t, version, "version")
CVZ_ARGS(PushSubcontractsToIpcArgs, PUSH_SUBCONTRACTS_TO_IPC_ARGS)

#define VERIFY_SC_APPLICATION_ARGS(F)             \
  F(int32_t, subcontract_id, "subcontractId")     \
  F(std::optional<std::string>, cutoff, "cutoff") \
  F(std::string, path, "path")
CVZ_ARGS(VerifyScApplicationArgs, VERIFY_SC_APPLICATION_ARGS)

void add_pending_subcontract_commands(std::vector<CommandSpec>& t) {
  t.push_back(pending<PushSubcontractsToIpcArgs, int32_t>(
      "push_subcontracts_to_ipc", Gate::Session,
      "Carries certified subcontract values into the draft payment application."));
  t.push_back(pending<VerifyScApplicationArgs, Unbuilt<"VerifyReport">>(
      "verify_sc_application", Gate::Session,
      "Checks a subcontractor's application workbook against the subcontract."));
}

}  // namespace corvane
