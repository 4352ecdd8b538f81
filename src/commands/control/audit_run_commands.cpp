// Commands of the commercial audit's runs: running an audit, the latest run
// of a project and the run's narrative. Each reads its arguments and calls
// one repository operation.
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/control/audit_checks.h"
#include "repo/control/audit_runs.h"
#include "repo/reports/reads.h"

namespace corvane {

#define RUN_COMMERCIAL_AUDIT_ARGS(F)  \
  F(int32_t, project_id, "projectId") \
  F(std::optional<std::string>, cutoff, "cutoff", Date)
CVZ_ARGS(RunCommercialAuditArgs, RUN_COMMERCIAL_AUDIT_ARGS)

#define LATEST_COMMERCIAL_AUDIT_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(LatestCommercialAuditArgs, LATEST_COMMERCIAL_AUDIT_ARGS)

#define SAVE_AUDIT_NARRATIVE_ARGS(F) \
  F(int32_t, run_id, "runId")        \
  F(std::string, text, "text", Note)
CVZ_ARGS(SaveAuditNarrativeArgs, SAVE_AUDIT_NARRATIVE_ARGS)

namespace {

Result<AuditRun> cmd_run_commercial_audit(CommandContext& ctx, const RunCommercialAuditArgs& a) {
  // The reports sit above cost control: the audit gets their statement here.
  const ComposeFinalAccount final_account = [&] {
    return compose_report(ctx.db(), ctx.user(), a.project_id, "final_account", ReportParams{});
  };
  return run_audit(ctx.db(), ctx.user(), a.project_id, a.cutoff, final_account);
}

Result<std::optional<AuditRun>> cmd_latest_commercial_audit(CommandContext& ctx, const LatestCommercialAuditArgs& a) {
  return latest_audit_run(ctx.db(), ctx.user(), a.project_id);
}

Status cmd_save_audit_narrative(CommandContext& ctx, const SaveAuditNarrativeArgs& a) {
  return save_audit_narrative(ctx.db(), ctx.user(), a.run_id, a.text);
}

}  // namespace

void add_audit_run_commands(std::vector<CommandSpec>& t) {
  t.push_back(command<&cmd_run_commercial_audit>("run_commercial_audit", Gate::Session,
                                                 "Runs the commercial audit up to cutoff and stores the run."));
  t.push_back(command<&cmd_latest_commercial_audit>("latest_commercial_audit", Gate::Session,
                                                    "The latest audit run of the project.")
                  .reading());
  t.push_back(command<&cmd_save_audit_narrative>("save_audit_narrative", Gate::Session,
                                                 "Stores the narrative of an audit run."));
}

}  // namespace corvane
