// Not built yet: the cost dashboard itself. The rows and argument records are
// final, so the front end's bindings are; each command answers "This command
// is not available yet." once its arguments are read and its gate passed. The
// area that builds them moves these rows, with their bodies, into its own
// file (the inputs' commands are in commands/dashboard/).
#include "commands/areas.h"
#include "commands/command.h"

namespace corvane {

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

void add_pending_dashboard_commands(std::vector<CommandSpec>& t) {
  t.push_back(pending<GetDashboardArgs, Unbuilt<"DashboardView">>(
      "get_dashboard", Gate::Session, "The dashboard over the given projects up to cutoff."));
  t.push_back(pending<NoArgs, Unbuilt<"SectionLayout">>("get_dashboard_layout", Gate::Session,
                                                        "The user's dashboard section layout."));
  t.push_back(pending<SaveDashboardLayoutArgs, void>("save_dashboard_layout", Gate::Session,
                                                     "Stores the user's dashboard section layout."));
  t.push_back(
      pending<ExportDashboardArgs, void>("export_dashboard", Gate::Session, "Writes the dashboard workbook to path."));
}

}  // namespace corvane
