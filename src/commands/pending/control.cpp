// Not built yet: the commercial audit. The rows and argument records are final, so the front end's bindings are; each
// command answers "This command is not available yet." once its arguments are read and its gate passed. The area that
// builds them moves these rows, with their bodies, into its own file.
#include "commands/areas.h"
#include "commands/command.h"
#include "domain/control/audit.h"

namespace corvane {

#define RUN_COMMERCIAL_AUDIT_ARGS(F)  \
  F(int32_t, project_id, "projectId") \
  F(std::optional<std::string>, cutoff, "cutoff")
CVZ_ARGS(RunCommercialAuditArgs, RUN_COMMERCIAL_AUDIT_ARGS)

#define LATEST_COMMERCIAL_AUDIT_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(LatestCommercialAuditArgs, LATEST_COMMERCIAL_AUDIT_ARGS)

#define SAVE_AUDIT_NARRATIVE_ARGS(F) \
  F(int32_t, run_id, "runId")        \
  F(std::string, text, "text")
CVZ_ARGS(SaveAuditNarrativeArgs, SAVE_AUDIT_NARRATIVE_ARGS)

void add_pending_control_commands(std::vector<CommandSpec>& t) {
  t.push_back(pending<RunCommercialAuditArgs, AuditRun>("run_commercial_audit", Gate::Session,
                                                        "Runs the commercial audit up to cutoff and stores the run."));
  t.push_back(pending<LatestCommercialAuditArgs, std::optional<AuditRun>>("latest_commercial_audit", Gate::Session,
                                                                          "The latest audit run of the project."));
  t.push_back(pending<SaveAuditNarrativeArgs, void>("save_audit_narrative", Gate::Session,
                                                    "Stores the narrative of an audit run."));
}

}  // namespace corvane
