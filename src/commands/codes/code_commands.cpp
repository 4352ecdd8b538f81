// Commands of codes, user-defined fields, resources, baselines, saved layouts
// and saved filters: each reads its arguments, calls one repository operation
// and shapes the answer.
#include "commands/bodies.h"
#include "repo/codes/baselines.h"
#include "repo/codes/code_types.h"
#include "repo/codes/layouts.h"
#include "repo/codes/resources.h"
#include "repo/codes/udfs.h"

namespace corvane {
namespace {

// ---- code types and values ----

Result<Json> cmd_list_code_types(CommandContext& ctx) {
  return json_or(list_code_types(ctx.db(), ctx.user(), ctx.args.int32("projectId")));
}

Result<Json> cmd_add_code_type(CommandContext& ctx) {
  return json_or(add_code_type(ctx.db(), ctx.user(), ctx.args.opt_int32("projectId"), ctx.args.text("name")));
}

Result<Json> cmd_rename_code_type(CommandContext& ctx) {
  return null_or(rename_code_type(ctx.db(), ctx.user(), ctx.args.int32("typeId"), ctx.args.text("name")));
}

Result<Json> cmd_delete_code_type(CommandContext& ctx) {
  return null_or(delete_code_type(ctx.db(), ctx.user(), ctx.args.int32("typeId")));
}

Result<Json> cmd_add_code_value(CommandContext& ctx) {
  return json_or(add_code_value(ctx.db(), ctx.user(), ctx.args.int32("typeId"), ctx.args.opt_int32("parentId"),
                                ctx.args.text("code"), ctx.args.text("description")));
}

Result<Json> cmd_update_code_value(CommandContext& ctx) {
  return null_or(update_code_value(ctx.db(), ctx.user(), ctx.args.int32("valueId"), ctx.args.text("code"),
                                   ctx.args.text("description")));
}

Result<Json> cmd_delete_code_value(CommandContext& ctx) {
  return null_or(delete_code_value(ctx.db(), ctx.user(), ctx.args.int32("valueId")));
}

// ---- user-defined fields ----

Result<Json> cmd_list_udfs(CommandContext& ctx) {
  return json_or(list_udfs(ctx.db(), ctx.user(), ctx.args.int32("projectId")));
}

Result<Json> cmd_add_udf(CommandContext& ctx) {
  return json_or(add_udf(ctx.db(), ctx.user(), ctx.args.opt_int32("projectId"), ctx.args.text("name"),
                         ctx.args.text("kind"), ctx.args.record<std::vector<std::string>>("options")));
}

Result<Json> cmd_delete_udf(CommandContext& ctx) {
  return null_or(delete_udf(ctx.db(), ctx.user(), ctx.args.int32("udfId")));
}

// ---- resources ----

Result<Json> cmd_list_resources(CommandContext& ctx) {
  return json_or(list_resources(ctx.db(), ctx.user(), ctx.args.int32("projectId")));
}

Result<Json> cmd_add_resource(CommandContext& ctx) {
  return json_or(add_resource(ctx.db(), ctx.user(), ctx.args.opt_int32("projectId"), ctx.args.text("name"),
                              ctx.args.text("role")));
}

Result<Json> cmd_delete_resource(CommandContext& ctx) {
  return null_or(delete_resource(ctx.db(), ctx.user(), ctx.args.int32("id")));
}

// ---- baselines ----

Result<Json> cmd_list_baselines(CommandContext& ctx) {
  return json_or(list_baselines(ctx.db(), ctx.user(), ctx.args.int32("projectId")));
}

Result<Json> cmd_create_baseline(CommandContext& ctx) {
  return json_or(create_baseline(ctx.db(), ctx.user(), ctx.args.int32("projectId"), ctx.args.text("name")));
}

Result<Json> cmd_set_contract_baseline(CommandContext& ctx) {
  return null_or(
      set_contract_baseline(ctx.db(), ctx.user(), ctx.args.int32("projectId"), ctx.args.int32("baselineId")));
}

Result<Json> cmd_delete_baseline(CommandContext& ctx) {
  return null_or(delete_baseline(ctx.db(), ctx.user(), ctx.args.int32("projectId"), ctx.args.int32("baselineId")));
}

Result<Json> cmd_compare_baseline(CommandContext& ctx) {
  return json_or(compare_baseline(ctx.db(), ctx.user(), ctx.args.int32("projectId"), ctx.args.int32("baselineId")));
}

// ---- layouts and filters ----

Result<Json> cmd_list_layouts(CommandContext& ctx) {
  return json_or(list_layouts(ctx.db(), ctx.user(), ctx.args.int32("projectId"), ctx.args.text("window")));
}

Result<Json> cmd_save_layout(CommandContext& ctx) {
  return json_or(save_layout(ctx.db(), ctx.user(), ctx.args.int32("projectId"), ctx.args.record<Layout>("layout")));
}

Result<Json> cmd_delete_layout(CommandContext& ctx) {
  return null_or(delete_layout(ctx.db(), ctx.user(), ctx.args.int32("projectId"), ctx.args.int32("id")));
}

Result<Json> cmd_list_filters(CommandContext& ctx) { return json_or(list_filters(ctx.db(), ctx.user())); }

Result<Json> cmd_save_filter(CommandContext& ctx) {
  return json_or(save_filter(ctx.db(), ctx.user(), ctx.args.record<SavedFilter>("filter")));
}

Result<Json> cmd_delete_filter(CommandContext& ctx) {
  return null_or(delete_filter(ctx.db(), ctx.user(), ctx.args.int32("id")));
}

}  // namespace

void install_code_bodies(std::vector<CommandSpec>& table) {
  set_body(table, "list_code_types", &cmd_list_code_types);
  set_body(table, "add_code_type", &cmd_add_code_type);
  set_body(table, "rename_code_type", &cmd_rename_code_type);
  set_body(table, "delete_code_type", &cmd_delete_code_type);
  set_body(table, "add_code_value", &cmd_add_code_value);
  set_body(table, "update_code_value", &cmd_update_code_value);
  set_body(table, "delete_code_value", &cmd_delete_code_value);
  set_body(table, "list_udfs", &cmd_list_udfs);
  set_body(table, "add_udf", &cmd_add_udf);
  set_body(table, "delete_udf", &cmd_delete_udf);
  set_body(table, "list_resources", &cmd_list_resources);
  set_body(table, "add_resource", &cmd_add_resource);
  set_body(table, "delete_resource", &cmd_delete_resource);
  set_body(table, "list_baselines", &cmd_list_baselines);
  set_body(table, "create_baseline", &cmd_create_baseline);
  set_body(table, "set_contract_baseline", &cmd_set_contract_baseline);
  set_body(table, "delete_baseline", &cmd_delete_baseline);
  set_body(table, "compare_baseline", &cmd_compare_baseline);
  set_body(table, "list_layouts", &cmd_list_layouts);
  set_body(table, "save_layout", &cmd_save_layout);
  set_body(table, "delete_layout", &cmd_delete_layout);
  set_body(table, "list_filters", &cmd_list_filters);
  set_body(table, "save_filter", &cmd_save_filter);
  set_body(table, "delete_filter", &cmd_delete_filter);
}

}  // namespace corvane
