// Commands of projects, the EPS tree, project members and the workspace
// project defaults: they read their arguments, call one repository
// operation and shape the answer.
#include "commands/bodies.h"
#include "repo/admin/eps.h"
#include "repo/admin/project_defaults.h"
#include "repo/admin/projects.h"

namespace corvane {
namespace {

// ---- EPS ----

Result<Json> cmd_get_eps_tree(CommandContext& ctx) { return json_or(get_eps_tree(ctx.db(), ctx.user())); }

Result<Json> cmd_add_eps_node(CommandContext& ctx) {
  return json_or(add_eps_node(ctx.db(), ctx.user(), ctx.args.opt_int32("parentId"), ctx.args.text("name")));
}

Result<Json> cmd_rename_eps_node(CommandContext& ctx) {
  return null_or(rename_eps_node(ctx.db(), ctx.user(), ctx.args.int32("id"), ctx.args.text("name")));
}

Result<Json> cmd_move_eps_node(CommandContext& ctx) {
  return null_or(move_eps_node(ctx.db(), ctx.user(), ctx.args.int32("id"), ctx.args.opt_int32("parentId")));
}

Result<Json> cmd_delete_eps_node(CommandContext& ctx) {
  return null_or(delete_eps_node(ctx.db(), ctx.user(), ctx.args.int32("id")));
}

// ---- projects ----

Result<Json> cmd_get_project(CommandContext& ctx) {
  return json_or(load_project_summary(ctx.db(), ctx.user(), ctx.args.int32("id")));
}

Result<Json> cmd_create_project(CommandContext& ctx) {
  return json_or(insert_project(ctx.db(), ctx.user(), ctx.args.record<ProjectInput>("input")));
}

Result<Json> cmd_update_project(CommandContext& ctx) {
  return json_or(update_project(ctx.db(), ctx.user(), ctx.args.int32("id"), ctx.args.int32("version"),
                                ctx.args.record<ProjectInput>("input")));
}

Result<Json> cmd_delete_project(CommandContext& ctx) {
  return null_or(delete_project(ctx.db(), ctx.user(), ctx.args.int32("id")));
}

Result<Json> cmd_project_version_of(CommandContext& ctx) {
  return json_or(project_version_of(ctx.db(), ctx.user(), ctx.args.int32("projectId")));
}

// ---- members ----

Result<Json> cmd_list_project_members(CommandContext& ctx) {
  return json_or(load_project_members(ctx.db(), ctx.user(), ctx.args.int32("id")));
}

Result<Json> cmd_set_project_members(CommandContext& ctx) {
  return null_or(set_project_members(ctx.db(), ctx.user(), ctx.args.int32("id"), ctx.args.ids("userIds")));
}

// ---- workspace project defaults ----

Result<Json> cmd_get_project_defaults(CommandContext& ctx) { return json_or(get_project_defaults(ctx.db())); }

Result<Json> cmd_save_project_defaults(CommandContext& ctx) {
  return null_or(save_project_defaults(ctx.db(), ctx.user(), ctx.args.record<ProjectDefaults>("defaults")));
}

}  // namespace

void install_project_bodies(std::vector<CommandSpec>& table) {
  set_body(table, "get_eps_tree", &cmd_get_eps_tree);
  set_body(table, "add_eps_node", &cmd_add_eps_node);
  set_body(table, "rename_eps_node", &cmd_rename_eps_node);
  set_body(table, "move_eps_node", &cmd_move_eps_node);
  set_body(table, "delete_eps_node", &cmd_delete_eps_node);
  set_body(table, "get_project", &cmd_get_project);
  set_body(table, "create_project", &cmd_create_project);
  set_body(table, "update_project", &cmd_update_project);
  set_body(table, "delete_project", &cmd_delete_project);
  set_body(table, "project_version_of", &cmd_project_version_of);
  set_body(table, "list_project_members", &cmd_list_project_members);
  set_body(table, "set_project_members", &cmd_set_project_members);
  set_body(table, "get_project_defaults", &cmd_get_project_defaults);
  set_body(table, "save_project_defaults", &cmd_save_project_defaults);
}

}  // namespace corvane
