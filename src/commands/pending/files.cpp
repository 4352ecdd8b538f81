// Not built yet: backups, project files and demo projects. The rows and argument records are final, so the
// front end's bindings are; each command answers "This command is not
// available yet." once its arguments are read and its gate passed. The area
// that builds them moves these rows, with their bodies, into its own file.
#include "commands/areas.h"
#include "commands/command.h"

namespace corvane {

#define EXPORT_CVZ_ARGS(F)            \
  F(int32_t, project_id, "projectId") \
  F(std::string, path, "path")
CVZ_ARGS(ExportCvzArgs, EXPORT_CVZ_ARGS)

#define READ_CVZ_INFO_ARGS(F) F(std::string, path, "path")
CVZ_ARGS(ReadCvzInfoArgs, READ_CVZ_INFO_ARGS)

#define IMPORT_CVZ_NEW_ARGS(F)         \
  F(std::string, path, "path")         \
  F(int32_t, eps_node_id, "epsNodeId") \
  F(std::string, code, "code")         \
  F(std::string, name, "name")
CVZ_ARGS(ImportCvzNewArgs, IMPORT_CVZ_NEW_ARGS)

#define MERGE_CVZ_ARGS(F)             \
  F(std::string, path, "path")        \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(bool, force, "force")
CVZ_ARGS(MergeCvzArgs, MERGE_CVZ_ARGS)

void add_pending_files_commands(std::vector<CommandSpec>& t) {
  t.push_back(
      pending<ExportCvzArgs, void>("export_cvz", Gate::Session, "Writes a project file of one project to path."));
  t.push_back(pending<ReadCvzInfoArgs, Unbuilt<"CvzInfo">>("read_cvz_info", Gate::Session,
                                                           "The manifest facts of a project file."));
  t.push_back(pending<ImportCvzNewArgs, Unbuilt<"MergeReport">>("import_cvz_new", Gate::Session,
                                                                "Imports a project file as a new project."));
  t.push_back(pending<MergeCvzArgs, Unbuilt<"MergeReport">>("merge_cvz", Gate::Session,
                                                            "Merges a project file into an existing project."));
  t.push_back(pending<NoArgs, std::vector<int32_t>>(
      "add_demo_projects", Gate::Session, "Adds the three demo projects to the open workspace (administrators only)."));
}

}  // namespace corvane
