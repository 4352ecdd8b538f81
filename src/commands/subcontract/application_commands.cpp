// Commands that set the subcontracts against the main contract: checking a
// subcontractor's application workbook and pushing the certified quantities
// into the draft payment application.
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/subcontract/application_check.h"

namespace corvane {

// Passes certified subcontract quantities on to the main contract's draft application, and checks
// a subcontractor's workbook against the subcontract. The push works on a whole project and
// carries a version; the check works on one subcontract and a file path and carries none.
#define PUSH_SUBCONTRACTS_TO_IPC_ARGS(F) \
  F(int32_t, project_id, "projectId")    \
  F(int32_t, version, "version")
CVZ_ARGS(PushSubcontractsToIpcArgs, PUSH_SUBCONTRACTS_TO_IPC_ARGS)

#define VERIFY_SC_APPLICATION_ARGS(F)                   \
  F(int32_t, subcontract_id, "subcontractId")           \
  F(std::optional<std::string>, cutoff, "cutoff", Date) \
  F(std::string, path, "path", Path)
CVZ_ARGS(VerifyScApplicationArgs, VERIFY_SC_APPLICATION_ARGS)

namespace {

Result<int32_t> cmd_push_subcontracts_to_ipc(CommandContext& ctx, const PushSubcontractsToIpcArgs& a) {
  return push_subcontracts_to_ipc(ctx.db(), ctx.user(), a.project_id, a.version);
}

// An absent cutoff reaches the check as an empty optional, not as an empty string. The findings
// come back in the report, while a failed Result means that the check itself gave no report.
Result<VerifyReport> cmd_verify_sc_application(CommandContext& ctx, const VerifyScApplicationArgs& a) {
  return verify_sc_application(ctx.db(), ctx.user(), a.subcontract_id, a.cutoff, a.path);
}

}  // namespace

void add_subcontract_application_commands(std::vector<CommandSpec>& t) {
  t.push_back(command<&cmd_push_subcontracts_to_ipc>(
      "push_subcontracts_to_ipc", Gate::Session,
      "Carries certified subcontract values into the draft payment application."));
  // Marked as reading, unlike the push: the workbook is input and the report is the only output.
  t.push_back(
      command<&cmd_verify_sc_application>("verify_sc_application", Gate::Session,
                                          "Checks a subcontractor's application workbook against the subcontract.")
          .reading());
}

}  // namespace corvane
