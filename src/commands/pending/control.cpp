// Not built yet: the CVR, the cost report, thresholds, issues and the commercial audit. The rows and argument records
// are final, so the front end's bindings are; each command answers "This command is not available yet." once its
// arguments are read and its gate passed. The area that builds them moves these rows, with their bodies, into its own
// file.
#include "commands/areas.h"
#include "commands/command.h"
#include "domain/reports/report.h"

namespace corvane {

// What the cost report groups by: bills, or cost categories.
#define COST_REPORT_GROUP_VALUES(V) \
  V(Bill, "bill")                   \
  V(Category, "category")
CVZ_ENUM(CostReportGroup, COST_REPORT_GROUP_VALUES)

// Where an issue stands: open or given to someone, then resolved or closed.
#define ISSUE_STATUS_VALUES(V) \
  V(Open, "open")              \
  V(Assigned, "assigned")      \
  V(Resolved, "resolved")      \
  V(Closed, "closed")
CVZ_ENUM(IssueStatus, ISSUE_STATUS_VALUES)

#define GET_CVR_ARGS(F)               \
  F(int32_t, project_id, "projectId") \
  F(std::optional<std::string>, cutoff, "cutoff")
CVZ_ARGS(GetCvrArgs, GET_CVR_ARGS)

#define GET_COST_REPORT_ARGS(F)                   \
  F(int32_t, project_id, "projectId")             \
  F(std::optional<std::string>, cutoff, "cutoff") \
  F(CodeText<CostReportGroup>, group, "group")
CVZ_ARGS(GetCostReportArgs, GET_COST_REPORT_ARGS)

#define GET_THRESHOLDS_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(GetThresholdsArgs, GET_THRESHOLDS_ARGS)

#define SET_THRESHOLDS_ARGS(F)        \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(AnyObject, thresholds, "thresholds")
CVZ_ARGS(SetThresholdsArgs, SET_THRESHOLDS_ARGS)

#define REFRESH_ISSUES_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(RefreshIssuesArgs, REFRESH_ISSUES_ARGS)

#define LIST_ISSUES_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListIssuesArgs, LIST_ISSUES_ARGS)

#define UPDATE_ISSUE_ARGS(F)                           \
  F(int32_t, id, "id")                                 \
  F(CodeText<IssueStatus>, status, "status")           \
  F(std::optional<int32_t>, assignee_id, "assigneeId") \
  F(std::string, note, "note")
CVZ_ARGS(UpdateIssueArgs, UPDATE_ISSUE_ARGS)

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

#define AUDIT_REPORT_ARGS(F)  \
  F(int32_t, run_id, "runId") \
  F(CodeText<ReportLang>, lang, "lang")
CVZ_ARGS(AuditReportArgs, AUDIT_REPORT_ARGS)

#define EXPORT_COMMERCIAL_AUDIT_ARGS(F)       \
  F(int32_t, run_id, "runId")                 \
  F(CodeText<ExportFormat>, format, "format") \
  F(CodeText<ReportLang>, lang, "lang")       \
  F(std::string, path, "path")
CVZ_ARGS(ExportCommercialAuditArgs, EXPORT_COMMERCIAL_AUDIT_ARGS)

void add_pending_control_commands(std::vector<CommandSpec>& t) {
  t.push_back(
      pending<GetCvrArgs, Unbuilt<"CvrView">>("get_cvr", Gate::Session, "The cost/value reconciliation up to cutoff."));
  t.push_back(pending<GetCostReportArgs, Unbuilt<"CostReportView">>("get_cost_report", Gate::Session,
                                                                    "The cost report up to cutoff, grouped by group."));
  t.push_back(pending<GetThresholdsArgs, Unbuilt<"ThresholdsDto">>("get_thresholds", Gate::Session,
                                                                   "The project's thresholds."));
  t.push_back(pending<SetThresholdsArgs, void>("set_thresholds", Gate::Session, "Stores the project's thresholds."));
  t.push_back(pending<RefreshIssuesArgs, int32_t>("refresh_issues", Gate::Session,
                                                  "Recomputes the issues that the thresholds raise."));
  t.push_back(
      pending<ListIssuesArgs, std::vector<Unbuilt<"IssueRow">>>("list_issues", Gate::Session, "The project's issues."));
  t.push_back(
      pending<UpdateIssueArgs, void>("update_issue", Gate::Session, "Changes an issue's status, assignee and note."));
  t.push_back(pending<RunCommercialAuditArgs, Unbuilt<"AuditRun">>(
      "run_commercial_audit", Gate::Session, "Runs the commercial audit up to cutoff and stores the run."));
  t.push_back(pending<LatestCommercialAuditArgs, std::optional<Unbuilt<"AuditRun">>>(
      "latest_commercial_audit", Gate::Session, "The latest audit run of the project."));
  t.push_back(pending<SaveAuditNarrativeArgs, void>("save_audit_narrative", Gate::Session,
                                                    "Stores the narrative of an audit run."));
  t.push_back(pending<AuditReportArgs, ReportDoc>("audit_report", Gate::Session,
                                                  "The report document of an audit run in language lang."));
  t.push_back(pending<ExportCommercialAuditArgs, void>(
      "export_commercial_audit", Gate::Session,
      "Writes an audit run as PDF or workbook (format) in language lang to path."));
}

}  // namespace corvane
