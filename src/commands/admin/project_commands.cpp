// Commands of projects, the EPS tree, project members and the workspace
// project defaults: they read their arguments, call one repository
// operation and shape the answer.
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/admin/eps.h"
#include "repo/admin/project_defaults.h"
#include "repo/admin/projects.h"
#include "repo/files/reads.h"
#include "util/protected_paths.h"

namespace corvane {

// Connects the front end's project commands to the repository layer. A handler takes an argument
// struct declared by CVZ_ARGS, passes its fields on with the context's connection and, except when
// reading the project defaults, the session's user, and returns the repository's Result or Status
// unchanged. The handlers keep no state between calls and check no rights or values themselves, so
// a rule added to a repository function holds here without a change. add_admin_project_commands
// ties the handlers to their public names, and all of them sit behind the session gate.
#define ADD_EPS_NODE_ARGS(F)                       \
  F(std::optional<int32_t>, parent_id, "parentId") \
  F(std::string, name, "name", Name)
CVZ_ARGS(AddEpsNodeArgs, ADD_EPS_NODE_ARGS)

#define RENAME_EPS_NODE_ARGS(F) \
  F(int32_t, id, "id")          \
  F(std::string, name, "name", Name)
CVZ_ARGS(RenameEpsNodeArgs, RENAME_EPS_NODE_ARGS)

#define MOVE_EPS_NODE_ARGS(F) \
  F(int32_t, id, "id")        \
  F(std::optional<int32_t>, parent_id, "parentId")
CVZ_ARGS(MoveEpsNodeArgs, MOVE_EPS_NODE_ARGS)

#define DELETE_EPS_NODE_ARGS(F) F(int32_t, id, "id")
CVZ_ARGS(DeleteEpsNodeArgs, DELETE_EPS_NODE_ARGS)

#define GET_PROJECT_ARGS(F) F(int32_t, id, "id")
CVZ_ARGS(GetProjectArgs, GET_PROJECT_ARGS)

#define CREATE_PROJECT_ARGS(F) F(ProjectInput, input, "input")
CVZ_ARGS(CreateProjectArgs, CREATE_PROJECT_ARGS)

#define UPDATE_PROJECT_ARGS(F)   \
  F(int32_t, id, "id")           \
  F(int32_t, version, "version") \
  F(ProjectInput, input, "input")
CVZ_ARGS(UpdateProjectArgs, UPDATE_PROJECT_ARGS)

#define DELETE_PROJECT_ARGS(F) \
  F(int32_t, id, "id")         \
  F(std::optional<std::string>, confirm, "confirm", Id)
CVZ_ARGS(DeleteProjectArgs, DELETE_PROJECT_ARGS)

#define PROJECT_HOLDINGS_ARGS(F) F(int32_t, id, "id")
CVZ_ARGS(ProjectHoldingsArgs, PROJECT_HOLDINGS_ARGS)

#define LIST_PROJECT_MEMBERS_ARGS(F) F(int32_t, id, "id")
CVZ_ARGS(ListProjectMembersArgs, LIST_PROJECT_MEMBERS_ARGS)

#define SET_PROJECT_MEMBERS_ARGS(F) \
  F(int32_t, id, "id")              \
  F(std::vector<int32_t>, user_ids, "userIds")
CVZ_ARGS(SetProjectMembersArgs, SET_PROJECT_MEMBERS_ARGS)

#define PROJECT_VERSION_OF_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ProjectVersionOfArgs, PROJECT_VERSION_OF_ARGS)

#define COPY_PROJECT_ARGS(F)                       \
  F(int32_t, id, "id")                             \
  F(std::string, code, "code", Id("Project code")) \
  F(std::string, name, "name", Name("Project name"))
CVZ_ARGS(CopyProjectArgs, COPY_PROJECT_ARGS)

#define CHECK_COPY_PROJECT_ARGS(F) F(int32_t, id, "id")
CVZ_ARGS(CheckCopyProjectArgs, CHECK_COPY_PROJECT_ARGS)

#define SAVE_PROJECT_DEFAULTS_ARGS(F) F(ProjectDefaults, defaults, "defaults")
CVZ_ARGS(SaveProjectDefaultsArgs, SAVE_PROJECT_DEFAULTS_ARGS)

namespace {

// ---- EPS ----

Result<EpsTree> cmd_get_eps_tree(CommandContext& ctx, const NoArgs&) { return get_eps_tree(ctx.db(), ctx.user()); }

// parent_id stays optional down to the repository, so a missing parent is distinct from any id, 0
// included. The answer is the new node itself, so the caller gets it without reading the whole
// tree again.
Result<EpsNode> cmd_add_eps_node(CommandContext& ctx, const AddEpsNodeArgs& a) {
  return add_eps_node(ctx.db(), ctx.user(), a.parent_id, a.name);
}

Status cmd_rename_eps_node(CommandContext& ctx, const RenameEpsNodeArgs& a) {
  return rename_eps_node(ctx.db(), ctx.user(), a.id, a.name);
}

// Nothing is compared here: whether the new parent may take the node, for example when it lies
// below the node being moved, is for move_eps_node to decide. As in adding, an empty parent_id is
// passed on as empty.
Status cmd_move_eps_node(CommandContext& ctx, const MoveEpsNodeArgs& a) {
  return move_eps_node(ctx.db(), ctx.user(), a.id, a.parent_id);
}

Status cmd_delete_eps_node(CommandContext& ctx, const DeleteEpsNodeArgs& a) {
  return delete_eps_node(ctx.db(), ctx.user(), a.id);
}

// ---- projects ----

Result<ProjectSummary> cmd_get_project(CommandContext& ctx, const GetProjectArgs& a) {
  return load_project_summary(ctx.db(), ctx.user(), a.id);
}

// Unlike an update, this takes neither an id nor a version, because no stored project exists yet
// to name or to compare with.
Result<ProjectSummary> cmd_create_project(CommandContext& ctx, const CreateProjectArgs& a) {
  return insert_project(ctx.db(), ctx.user(), a.input);
}

// version is the one the caller last read, which project_version_of can supply. It must be passed
// on as it came: reading the current version here instead would make the comparison succeed each
// time, and one user's change could silently overwrite another's.
Result<ProjectSummary> cmd_update_project(CommandContext& ctx, const UpdateProjectArgs& a) {
  return update_project(ctx.db(), ctx.user(), a.id, a.version, a.input);
}

// confirm is optional because it is needed only once an application was sent out. It is passed on
// even when empty, so that the repository, and not this handler, settles whether the deletion may
// go ahead without it.
Status cmd_delete_project(CommandContext& ctx, const DeleteProjectArgs& a) {
  return delete_project(ctx.db(), ctx.user(), a.id, a.confirm);
}

Result<ProjectHoldings> cmd_project_holdings(CommandContext& ctx, const ProjectHoldingsArgs& a) {
  return load_project_holdings(ctx.db(), ctx.user(), a.id);
}

// The arguments are the source's id and the copy's own code and name. The code and name carry
// their own labels in COPY_PROJECT_ARGS, unlike the plain Name used for EPS nodes.
Result<ProjectSummary> cmd_copy_project(CommandContext& ctx, const CopyProjectArgs& a) {
  // A named object is needed here: it lives until the function returns, so it spans the whole
  // copy. An unnamed temporary would be destroyed at the end of this line, before copy_project
  // starts.
  const LongWrite shown(WorkSign::Work::Copy);
  return copy_project(ctx.db(), ctx.user(), a.id, a.code, a.name);
}

// Takes only the id, so it can be asked before the user has typed a code or a name. A success here
// reserves nothing: cmd_copy_project makes its own call later, and the answer may differ by then.
Status cmd_check_copy_project(CommandContext& ctx, const CheckCopyProjectArgs& a) {
  return check_copy_project(ctx.db(), ctx.user(), a.id);
}

Result<int32_t> cmd_project_version_of(CommandContext& ctx, const ProjectVersionOfArgs& a) {
  return project_version_of(ctx.db(), ctx.user(), a.project_id);
}

// ---- members ----

Result<std::vector<ProjectMember>> cmd_list_project_members(CommandContext& ctx, const ListProjectMembersArgs& a) {
  return load_project_members(ctx.db(), ctx.user(), a.id);
}

// user_ids is the complete new list, not a list of additions. With members 1 and 2 stored, sending
// only 3 leaves 3 and drops the others, so a caller adding one person must send the existing ids
// too.
Status cmd_set_project_members(CommandContext& ctx, const SetProjectMembersArgs& a) {
  return set_project_members(ctx.db(), ctx.user(), a.id, a.user_ids);
}

// ---- workspace project defaults ----

Result<ProjectDefaults> cmd_get_project_defaults(CommandContext& ctx, const NoArgs&) {
  return get_project_defaults(ctx.db());
}

// Takes the user, unlike cmd_get_project_defaults, because saving is for administrators only while
// reading is open to any session that passes the gate.
Status cmd_save_project_defaults(CommandContext& ctx, const SaveProjectDefaultsArgs& a) {
  return save_project_defaults(ctx.db(), ctx.user(), a.defaults);
}

}  // namespace

// Appends to the caller's table and leaves the entries already in it alone. The handler is a
// template argument, so its signature is known at compile time, while the string is the name
// callers use: renaming a function is harmless, renaming a string breaks its callers. The entries
// that only look something up are marked reading(); a handler that begins to write must lose that
// mark.
void add_admin_project_commands(std::vector<CommandSpec>& t) {
  t.push_back(
      command<&cmd_get_eps_tree>("get_eps_tree", Gate::Session, "The EPS nodes and the projects the user may see.")
          .reading());
  t.push_back(command<&cmd_add_eps_node>("add_eps_node", Gate::Session, "Adds an EPS node named name under parentId."));
  t.push_back(command<&cmd_rename_eps_node>("rename_eps_node", Gate::Session, "Renames an EPS node."));
  t.push_back(command<&cmd_move_eps_node>("move_eps_node", Gate::Session, "Moves an EPS node under parentId."));
  t.push_back(command<&cmd_delete_eps_node>("delete_eps_node", Gate::Session, "Deletes an empty EPS node."));
  t.push_back(command<&cmd_get_project>("get_project", Gate::Session, "One project's summary.").reading());
  t.push_back(command<&cmd_create_project>("create_project", Gate::Session, "Creates a project from a ProjectInput."));
  t.push_back(command<&cmd_update_project>("update_project", Gate::Session,
                                           "Changes a project's header under the version lock."));
  t.push_back(command<&cmd_delete_project>(
      "delete_project", Gate::Session,
      "Deletes a project (soft deletion); once an application was sent out, confirm carries its code."));
  t.push_back(
      command<&cmd_project_holdings>("project_holdings", Gate::Session, "What the deletion of a project takes with it.")
          .reading());
  t.push_back(command<&cmd_copy_project>("copy_project", Gate::Session,
                                         "Copies a project with all its records under a new code and name."));
  // Marked reading() although it belongs to the copy, since it only answers whether a copy is
  // allowed; copy_project itself is not marked.
  t.push_back(command<&cmd_check_copy_project>(
                  "check_copy_project", Gate::Session,
                  "Says whether the session may copy a project, before a code and a name are typed.")
                  .reading());
  t.push_back(
      command<&cmd_list_project_members>("list_project_members", Gate::Session, "The members of a project.").reading());
  t.push_back(
      command<&cmd_set_project_members>("set_project_members", Gate::Session, "Replaces the members of a project."));
  t.push_back(
      command<&cmd_project_version_of>("project_version_of", Gate::Session,
                                       "The project's current version, which the front end passes to each change.")
          .reading());
  t.push_back(command<&cmd_get_project_defaults>("get_project_defaults", Gate::Session,
                                                 "The workspace-wide defaults for new projects.")
                  .reading());
  t.push_back(command<&cmd_save_project_defaults>(
      "save_project_defaults", Gate::Session,
      "Stores the workspace-wide defaults for new projects (administrators only)."));
}

}  // namespace corvane
