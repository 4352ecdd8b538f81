// Not built yet: the cost dashboard and its inputs. The rows and argument records are final, so the
// front end's bindings are; each command answers "This command is not
// available yet." once its arguments are read and its gate passed. The area
// that builds them moves these rows, with their bodies, into its own file.
#include "commands/areas.h"
#include "commands/command.h"
#include "util/enum_codec.h"

namespace corvane {

// The kinds of the dashboard's manual input.
#define DASHBOARD_INPUT_KIND_VALUES(V)               \
  V(EarlyWarnings, "early_warnings")                 \
  V(AnticipatedVariations, "anticipated_variations") \
  V(Concerns, "concerns")                            \
  V(Remarks, "remarks")                              \
  V(OtherInfo, "other_info")
CVZ_ENUM(DashboardInputKind, DASHBOARD_INPUT_KIND_VALUES)

#define GET_DASHBOARD_ARGS(F)                        \
  F(std::vector<int32_t>, project_ids, "projectIds") \
  F(std::optional<std::string>, cutoff, "cutoff")
CVZ_ARGS(GetDashboardArgs, GET_DASHBOARD_ARGS)

#define SAVE_DASHBOARD_LAYOUT_ARGS(F) F(AnyObject, layout, "layout")
CVZ_ARGS(SaveDashboardLayoutArgs, SAVE_DASHBOARD_LAYOUT_ARGS)

#define EXPORT_DASHBOARD_ARGS(F)                     \
  F(std::vector<int32_t>, project_ids, "projectIds") \
  F(std::optional<std::string>, cutoff, "cutoff")    \
  F(std::string, path, "path")
CVZ_ARGS(ExportDashboardArgs, EXPORT_DASHBOARD_ARGS)

#define LIST_DASHBOARD_INPUTS_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListDashboardInputsArgs, LIST_DASHBOARD_INPUTS_ARGS)

#define SAVE_DASHBOARD_INPUT_ARGS(F)            \
  F(int32_t, project_id, "projectId")           \
  F(int32_t, version, "version")                \
  F(CodeText<DashboardInputKind>, kind, "kind") \
  F(std::optional<int32_t>, id, "id")           \
  F(AnyObject, values, "values")
CVZ_ARGS(SaveDashboardInputArgs, SAVE_DASHBOARD_INPUT_ARGS)

#define DELETE_DASHBOARD_INPUT_ARGS(F)          \
  F(int32_t, project_id, "projectId")           \
  F(int32_t, version, "version")                \
  F(CodeText<DashboardInputKind>, kind, "kind") \
  F(int32_t, id, "id")
CVZ_ARGS(DeleteDashboardInputArgs, DELETE_DASHBOARD_INPUT_ARGS)

#define DOWNLOAD_DASHBOARD_INPUTS_ARGS(F) \
  F(int32_t, project_id, "projectId")     \
  F(std::string, path, "path")
CVZ_ARGS(DownloadDashboardInputsArgs, DOWNLOAD_DASHBOARD_INPUTS_ARGS)

#define UPLOAD_DASHBOARD_INPUTS_ARGS(F) \
  F(int32_t, project_id, "projectId")   \
  F(int32_t, version, "version")        \
  F(std::string, path, "path")          \
  F(bool, apply, "apply")
CVZ_ARGS(UploadDashboardInputsArgs, UPLOAD_DASHBOARD_INPUTS_ARGS)

void add_pending_dashboard_commands(std::vector<CommandSpec>& t) {
  t.push_back(pending<GetDashboardArgs, Unbuilt<"DashboardView">>(
      "get_dashboard", Gate::Session, "The dashboard over the given projects up to cutoff."));
  t.push_back(pending<NoArgs, Unbuilt<"SectionLayout">>("get_dashboard_layout", Gate::Session,
                                                        "The user's dashboard section layout."));
  t.push_back(pending<SaveDashboardLayoutArgs, void>("save_dashboard_layout", Gate::Session,
                                                     "Stores the user's dashboard section layout."));
  t.push_back(
      pending<ExportDashboardArgs, void>("export_dashboard", Gate::Session, "Writes the dashboard workbook to path."));
  t.push_back(pending<ListDashboardInputsArgs, Unbuilt<"InputsView">>(
      "list_dashboard_inputs", Gate::Session, "The project's manual dashboard inputs by kind."));
  t.push_back(pending<SaveDashboardInputArgs, int32_t>("save_dashboard_input", Gate::Session,
                                                       "Saves one input row of a kind (a new row when id is absent)."));
  t.push_back(pending<DeleteDashboardInputArgs, void>("delete_dashboard_input", Gate::Session,
                                                      "Deletes one input row of a kind."));
  t.push_back(pending<DownloadDashboardInputsArgs, void>("download_dashboard_inputs", Gate::Session,
                                                         "Writes the dashboard-inputs workbook to path."));
  t.push_back(pending<UploadDashboardInputsArgs, std::vector<Unbuilt<"UploadSummary">>>(
      "upload_dashboard_inputs", Gate::Session,
      "Reads a dashboard-inputs workbook and reports what it holds; with apply true it saves it."));
}

}  // namespace corvane
