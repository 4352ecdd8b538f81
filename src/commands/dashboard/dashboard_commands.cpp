// Commands of the cost dashboard: the view of one or several projects at a
// cut-off, the user's section layout, and the dashboard workbook.
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/dashboard/dashboard.h"

namespace corvane {

// Several projects go in one call, and the list itself is required. Without cutoff the body
// receives an empty optional.
#define GET_DASHBOARD_ARGS(F)                        \
  F(std::vector<int32_t>, project_ids, "projectIds") \
  F(std::optional<std::string>, cutoff, "cutoff", Date)
CVZ_ARGS(GetDashboardArgs, GET_DASHBOARD_ARGS)

#define SAVE_DASHBOARD_LAYOUT_ARGS(F) F(SectionLayout, layout, "layout")
CVZ_ARGS(SaveDashboardLayoutArgs, SAVE_DASHBOARD_LAYOUT_ARGS)

#define EXPORT_DASHBOARD_ARGS(F)                        \
  F(std::vector<int32_t>, project_ids, "projectIds")    \
  F(std::optional<std::string>, cutoff, "cutoff", Date) \
  F(std::string, path, "path", Path)
CVZ_ARGS(ExportDashboardArgs, EXPORT_DASHBOARD_ARGS)

namespace {

Result<DashboardView> cmd_get_dashboard(CommandContext& ctx, const GetDashboardArgs& a) {
  return build_dashboard(ctx.db(), ctx.user(), a.project_ids, a.cutoff);
}

// NoArgs reads nothing, so whatever arguments are sent are ignored. The layout belongs to the user
// of the session and is the same for every project.
Result<SectionLayout> cmd_get_dashboard_layout(CommandContext& ctx, const NoArgs&) {
  return load_section_layout(ctx.db(), ctx.user().user_id);
}

// Takes the same SectionLayout that cmd_get_dashboard_layout answers, so a loaded layout can be
// changed and sent back whole.
Status cmd_save_dashboard_layout(CommandContext& ctx, const SaveDashboardLayoutArgs& a) {
  return save_section_layout(ctx.db(), ctx.user().user_id, a.layout);
}

// Hands on the same projects and cutoff as cmd_get_dashboard. The workbook goes to path, and the
// answer on success is just null.
Status cmd_export_dashboard(CommandContext& ctx, const ExportDashboardArgs& a) {
  return export_dashboard(ctx.db(), ctx.user(), a.project_ids, a.cutoff, a.path);
}

}  // namespace

void add_dashboard_commands(std::vector<CommandSpec>& t) {
  t.push_back(
      command<&cmd_get_dashboard>("get_dashboard", Gate::Session, "The dashboard over the given projects up to cutoff.")
          .reading());
  t.push_back(
      command<&cmd_get_dashboard_layout>("get_dashboard_layout", Gate::Session, "The user's dashboard section layout.")
          .reading());
  // The only row here without reading(), because it stores something in the workspace.
  t.push_back(command<&cmd_save_dashboard_layout>("save_dashboard_layout", Gate::Session,
                                                  "Stores the user's dashboard section layout."));
  // Counts as reading although it writes a file: the flag concerns the workspace, not a file at a
  // path the user chose.
  t.push_back(
      command<&cmd_export_dashboard>("export_dashboard", Gate::Session, "Writes the dashboard workbook to path.")
          .reading());
}

}  // namespace corvane
