// Commands of project files: export one project, look into a file, open it
// as a new project, or merge it into the project with the same identity.
// A file is read, and its refusals given, before any access check.
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/files/cvz_import.h"
#include "repo/files/cvz_reader.h"
#include "util/protected_paths.h"

namespace corvane {

// Carries projects between the workspace and project files. Export and its check go straight to
// the repository, while import and merge first read the file into a snapshot and then pass that
// snapshot on with the session's connection and user. A failed read ends either of them before the
// repository is asked to write.
#define EXPORT_CVZ_ARGS(F)            \
  F(int32_t, project_id, "projectId") \
  F(std::string, path, "path", Path)
CVZ_ARGS(ExportCvzArgs, EXPORT_CVZ_ARGS)

#define CHECK_CVZ_EXPORT_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(CheckCvzExportArgs, CHECK_CVZ_EXPORT_ARGS)

#define READ_CVZ_INFO_ARGS(F) F(std::string, path, "path", Path)
CVZ_ARGS(ReadCvzInfoArgs, READ_CVZ_INFO_ARGS)

#define IMPORT_CVZ_NEW_ARGS(F)                     \
  F(std::string, path, "path", Path)               \
  F(int32_t, eps_node_id, "epsNodeId")             \
  F(std::string, code, "code", Id("Project code")) \
  F(std::string, name, "name", Name("Project name"))
CVZ_ARGS(ImportCvzNewArgs, IMPORT_CVZ_NEW_ARGS)

#define MERGE_CVZ_ARGS(F)             \
  F(std::string, path, "path", Path)  \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(std::vector<std::string>, force, "force", Id)
CVZ_ARGS(MergeCvzArgs, MERGE_CVZ_ARGS)

namespace {

Status cmd_export_cvz(CommandContext& ctx, const ExportCvzArgs& a) {
  return export_cvz_file(ctx.db(), ctx.user(), a.project_id, a.path);
}

// Takes no path, so it can be asked early; cmd_export_cvz does not rely on its answer having been
// fetched.
Status cmd_check_cvz_export(CommandContext& ctx, const CheckCvzExportArgs& a) {
  return check_cvz_export(ctx.db(), ctx.user(), a.project_id);
}

// Passes on no user, unlike the other bodies here: the session gate has already settled that
// someone is signed in.
Result<CvzInfo> cmd_read_cvz_info(CommandContext& ctx, const ReadCvzInfoArgs& a) {
  return read_cvz_info_of(ctx.db(), a.path);
}

Result<MergeReport> cmd_import_cvz_new(CommandContext& ctx, const ImportCvzNewArgs& a) {
  CVZ_TRY_ASSIGN(const CvzSnapshot snap, read_cvz_file(a.path));
  // The object needs a name to last until the function returns; an unnamed temporary would end
  // with its own statement, before the import begins.
  const LongWrite shown(0);  // a project it makes
  return import_cvz_as_project(ctx.db(), ctx.user(), snap, a.eps_node_id, a.code, a.name);
}

Result<MergeReport> cmd_merge_cvz(CommandContext& ctx, const MergeCvzArgs& a) {
  CVZ_TRY_ASSIGN(const CvzSnapshot snap, read_cvz_file(a.path));
  // The project already exists here, so its own id is given where an import gives 0.
  const LongWrite shown(a.project_id);
  // The version and the force list go on as the caller sent them; this body compares neither with
  // the project.
  return merge_cvz_into_project(ctx.db(), ctx.user(), snap, a.project_id, a.version, a.force);
}

}  // namespace

void add_files_cvz_commands(std::vector<CommandSpec>& t) {
  t.push_back(
      command<&cmd_export_cvz>("export_cvz", Gate::Session, "Writes a project file of one project to path.").reading());
  t.push_back(command<&cmd_check_cvz_export>(
      "check_cvz_export", Gate::Session,
      "Says whether the session may write a project file of one project, before a path is chosen."));
  t.push_back(
      command<&cmd_read_cvz_info>("read_cvz_info", Gate::Session, "The manifest facts of a project file.").reading());
  t.push_back(
      command<&cmd_import_cvz_new>("import_cvz_new", Gate::Session, "Imports a project file as a new project."));
  t.push_back(command<&cmd_merge_cvz>("merge_cvz", Gate::Session, "Merges a project file into an existing project."));
}

}  // namespace corvane
