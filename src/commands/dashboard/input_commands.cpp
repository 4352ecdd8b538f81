// Commands of the dashboard's manual inputs: the list of types and rows,
// saving and deleting one row, the inputs workbook and its upload. Each reads
// its arguments and calls one repository operation.
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/dashboard/input_rows.h"
#include "repo/dashboard/inputs_upload.h"

namespace corvane {

// Links the dashboard's manual inputs to the command table: an argument list becomes a record, a
// small function hands its fields to the repository with the session's connection and user, and
// the registration at the end ties both to a command name. No state is kept here between calls, as
// everything a body needs comes from its context and its record. Save, delete and upload also
// carry a version, which these bodies pass on without looking at it.
#define LIST_DASHBOARD_INPUTS_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListDashboardInputsArgs, LIST_DASHBOARD_INPUTS_ARGS)

#define SAVE_DASHBOARD_INPUT_ARGS(F)                    \
  F(int32_t, project_id, "projectId")                   \
  F(int32_t, version, "version")                        \
  F(CodeText<DashboardInputKind>, kind, "kind", ByBody) \
  F(std::optional<int32_t>, id, "id")                   \
  F(InputValues, values, "values", Note)
CVZ_ARGS(SaveDashboardInputArgs, SAVE_DASHBOARD_INPUT_ARGS)

#define DELETE_DASHBOARD_INPUT_ARGS(F)                  \
  F(int32_t, project_id, "projectId")                   \
  F(int32_t, version, "version")                        \
  F(CodeText<DashboardInputKind>, kind, "kind", ByBody) \
  F(int32_t, id, "id")
CVZ_ARGS(DeleteDashboardInputArgs, DELETE_DASHBOARD_INPUT_ARGS)

#define DOWNLOAD_DASHBOARD_INPUTS_ARGS(F) \
  F(int32_t, project_id, "projectId")     \
  F(std::string, path, "path", Path)
CVZ_ARGS(DownloadDashboardInputsArgs, DOWNLOAD_DASHBOARD_INPUTS_ARGS)

#define UPLOAD_DASHBOARD_INPUTS_ARGS(F) \
  F(int32_t, project_id, "projectId")   \
  F(int32_t, version, "version")        \
  F(std::string, path, "path", Path)    \
  F(bool, apply, "apply")
CVZ_ARGS(UploadDashboardInputsArgs, UPLOAD_DASHBOARD_INPUTS_ARGS)

namespace {

// run_command fills the context's connection and session only behind a gate, so this body and
// those below depend on being registered with Gate::Session.
Result<InputsView> cmd_list_dashboard_inputs(CommandContext& ctx, const ListDashboardInputsArgs& a) {
  return list_dashboard_inputs(ctx.db(), ctx.user(), a.project_id);
}

// An absent id travels on as an empty optional, so it is the repository that tells a new row from
// an existing one.
Result<int32_t> cmd_save_dashboard_input(CommandContext& ctx, const SaveDashboardInputArgs& a) {
  return save_input_row(ctx.db(), ctx.user(), a.project_id, a.version, a.kind, a.id, a.values);
}

Status cmd_delete_dashboard_input(CommandContext& ctx, const DeleteDashboardInputArgs& a) {
  return delete_input_row(ctx.db(), ctx.user(), a.project_id, a.version, a.kind, a.id);
}

Status cmd_download_dashboard_inputs(CommandContext& ctx, const DownloadDashboardInputsArgs& a) {
  return download_dashboard_inputs(ctx.db(), ctx.user(), a.project_id, a.path);
}

Result<std::vector<UploadSummary>> cmd_upload_dashboard_inputs(CommandContext& ctx,
                                                               const UploadDashboardInputsArgs& a) {
  // A call that reports and a later one that saves share nothing here: the second is given the
  // path again, not the earlier result.
  return read_inputs_workbook(ctx.db(), ctx.user(), a.project_id, a.version, a.path, a.apply);
}

}  // namespace

// The quoted names are what callers send and find_command looks up, so changing one breaks its
// callers, while the C++ functions can be renamed freely.
void add_dashboard_input_commands(std::vector<CommandSpec>& t) {
  t.push_back(command<&cmd_list_dashboard_inputs>("list_dashboard_inputs", Gate::Session,
                                                  "The project's manual dashboard inputs by kind.")
                  .reading());
  t.push_back(command<&cmd_save_dashboard_input>("save_dashboard_input", Gate::Session,
                                                 "Saves one input row of a kind (a new row when id is absent)."));
  t.push_back(command<&cmd_delete_dashboard_input>("delete_dashboard_input", Gate::Session,
                                                   "Deletes one input row of a kind."));
  t.push_back(command<&cmd_download_dashboard_inputs>("download_dashboard_inputs", Gate::Session,
                                                      "Writes the dashboard-inputs workbook to path.")
                  .reading());
  // The reading mark belongs to a command, not to a call, so it cannot follow the apply argument;
  // upload goes without it because apply may be true.
  t.push_back(command<&cmd_upload_dashboard_inputs>(
      "upload_dashboard_inputs", Gate::Session,
      "Reads a dashboard-inputs workbook and reports what it holds; with apply true it saves it."));
}

}  // namespace corvane
