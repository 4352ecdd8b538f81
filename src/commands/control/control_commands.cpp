// Commands of cost control: the thresholds, the cost/value reconciliation,
// the cost report and the issues. Each reads its arguments and calls one
// repository operation.
#include "app/valuation_cache.h"
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/control/issues.h"
#include "repo/control/reads.h"
#include "repo/control/thresholds.h"

namespace corvane {

// CVZ_ARGS expands this list several times, for the members, keys, readers and sample, so one line
// adds a field everywhere. Its order is the order of reading: with both values bad, projectId is
// the one rejected.
#define GET_CVR_ARGS(F)               \
  F(int32_t, project_id, "projectId") \
  F(std::optional<std::string>, cutoff, "cutoff", Date)
// Stands outside the unnamed namespace because it specialises ArgsCodec, which cannot be done from
// a namespace nested in corvane. The record is therefore visible to the linker, and its name must
// not be reused in corvane for different fields.
CVZ_ARGS(GetCvrArgs, GET_CVR_ARGS)

#define GET_COST_REPORT_ARGS(F)                         \
  F(int32_t, project_id, "projectId")                   \
  F(std::optional<std::string>, cutoff, "cutoff", Date) \
  F(CodeText<CostReportGroup>, group, "group", ByBody)
CVZ_ARGS(GetCostReportArgs, GET_COST_REPORT_ARGS)

#define GET_THRESHOLDS_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(GetThresholdsArgs, GET_THRESHOLDS_ARGS)

#define SET_THRESHOLDS_ARGS(F)        \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(ThresholdsDto, thresholds, "thresholds")
CVZ_ARGS(SetThresholdsArgs, SET_THRESHOLDS_ARGS)

#define REFRESH_ISSUES_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(RefreshIssuesArgs, REFRESH_ISSUES_ARGS)

#define LIST_ISSUES_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListIssuesArgs, LIST_ISSUES_ARGS)

#define UPDATE_ISSUE_ARGS(F)                           \
  F(int32_t, id, "id")                                 \
  F(CodeText<IssueStatus>, status, "status", ByBody)   \
  F(std::optional<int32_t>, assignee_id, "assigneeId") \
  F(std::string, note, "note", Note)
CVZ_ARGS(UpdateIssueArgs, UPDATE_ISSUE_ARGS)

namespace {

Result<CvrView> cmd_get_cvr(CommandContext& ctx, const GetCvrArgs& a) {
  // Kept in a local so that it outlives the call below, which only gets the plain pointer from
  // get().
  const auto cache = workspace_valuation_cache(ctx.state);
  return compute_cvr(ctx.db(), ctx.user(), a.project_id, a.cutoff, cache.get());
}

// Takes the same project and cutoff as cmd_get_cvr, plus the grouping, but passes no valuation
// cache.
Result<CostReportView> cmd_get_cost_report(CommandContext& ctx, const GetCostReportArgs& a) {
  return compute_cost_report(ctx.db(), ctx.user(), a.project_id, a.cutoff, a.group);
}

Result<ThresholdsDto> cmd_get_thresholds(CommandContext& ctx, const GetThresholdsArgs& a) {
  return get_thresholds(ctx.db(), ctx.user(), a.project_id);
}

// The version is a required argument: a call without it is rejected by the reader before this body
// runs. Success answers null, so the caller gets no thresholds back.
Status cmd_set_thresholds(CommandContext& ctx, const SetThresholdsArgs& a) {
  return set_thresholds(ctx.db(), ctx.user(), a.project_id, a.version, a.thresholds);
}

// Answers a bare number, not the issues themselves; those come from list_issues.
Result<int32_t> cmd_refresh_issues(CommandContext& ctx, const RefreshIssuesArgs& a) {
  return raise_issues(ctx.db(), ctx.user(), a.project_id);
}

Result<std::vector<IssueRow>> cmd_list_issues(CommandContext& ctx, const ListIssuesArgs& a) {
  return read_issues(ctx.db(), ctx.user(), a.project_id);
}

// Finds the issue by its own id, without a project. An absent assigneeId arrives as an empty
// optional, while status and note must be sent on every call, even to change just one of them.
Status cmd_update_issue(CommandContext& ctx, const UpdateIssueArgs& a) {
  return update_issue(ctx.db(), ctx.user(), a.id, a.status, a.assignee_id, a.note);
}

}  // namespace

// All rows use Gate::Session, since the bodies call ctx.db() and ctx.user(), which dereference
// pointers set for gated commands only.
void add_control_commands(std::vector<CommandSpec>& t) {
  t.push_back(command<&cmd_get_cvr>("get_cvr", Gate::Session, "The cost/value reconciliation up to cutoff.").reading());
  t.push_back(
      command<&cmd_get_cost_report>("get_cost_report", Gate::Session, "The cost report up to cutoff, grouped by group.")
          .reading());
  t.push_back(command<&cmd_get_thresholds>("get_thresholds", Gate::Session, "The project's thresholds.").reading());
  t.push_back(command<&cmd_set_thresholds>("set_thresholds", Gate::Session, "Stores the project's thresholds."));
  // Has no reading(), so build_table marks it as a writer, unlike list_issues below.
  t.push_back(command<&cmd_refresh_issues>("refresh_issues", Gate::Session,
                                           "Recomputes the issues that the thresholds raise."));
  t.push_back(command<&cmd_list_issues>("list_issues", Gate::Session, "The project's issues.").reading());
  t.push_back(
      command<&cmd_update_issue>("update_issue", Gate::Session, "Changes an issue's status, assignee and note."));
}

}  // namespace corvane
