// Commands of codes, user-defined fields, resources, baselines, saved layouts
// and saved filters: each reads its arguments, calls one repository operation
// and shapes the answer.
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/codes/baselines.h"
#include "repo/codes/code_types.h"
#include "repo/codes/code_uses.h"
#include "repo/codes/layouts.h"
#include "repo/codes/resources.h"
#include "repo/codes/udfs.h"

namespace corvane {

// Maintains the lists and snapshots that the BoQ is classified and compared with, along with the
// saved views of its windows. A call arrives as a typed argument struct, goes through one handler
// to one repository operation, and the answer returns unchanged. No argument list here has a
// version of its own, so the calls carry ids and new values. Two commands exist to be asked before
// a deletion: the count of uses, and the question about a baseline. The deletion handlers do not
// call them, so the order is the caller's to keep.
#define LIST_CODE_TYPES_ARGS(F) F(int32_t, project_id, "projectId")
// A fourth entry in a field list, such as Path, Note or Required(120, "Name"), goes with that one
// field. The comma inside Required does not split the entry, because the preprocessor keeps text
// in parentheses together.
CVZ_ARGS(ListCodeTypesArgs, LIST_CODE_TYPES_ARGS)

#define ADD_CODE_TYPE_ARGS(F)                        \
  F(std::optional<int32_t>, project_id, "projectId") \
  F(std::string, name, "name", CodeTypeName)
CVZ_ARGS(AddCodeTypeArgs, ADD_CODE_TYPE_ARGS)

#define RENAME_CODE_TYPE_ARGS(F) \
  F(int32_t, type_id, "typeId")  \
  F(std::string, name, "name", Required(120, "Name"))
CVZ_ARGS(RenameCodeTypeArgs, RENAME_CODE_TYPE_ARGS)

#define COUNT_CODE_USES_ARGS(F)    \
  F(std::string, what, "what", Id) \
  F(int32_t, id, "id")
CVZ_ARGS(CountCodeUsesArgs, COUNT_CODE_USES_ARGS)

#define DELETE_CODE_TYPE_ARGS(F) F(int32_t, type_id, "typeId")
CVZ_ARGS(DeleteCodeTypeArgs, DELETE_CODE_TYPE_ARGS)

#define ADD_CODE_VALUE_ARGS(F)                     \
  F(int32_t, type_id, "typeId")                    \
  F(std::optional<int32_t>, parent_id, "parentId") \
  F(std::string, code, "code", CodeValueCode)      \
  F(std::string, description, "description", Note)
CVZ_ARGS(AddCodeValueArgs, ADD_CODE_VALUE_ARGS)

#define UPDATE_CODE_VALUE_ARGS(F)             \
  F(int32_t, value_id, "valueId")             \
  F(std::string, code, "code", CodeValueCode) \
  F(std::string, description, "description", Note)
CVZ_ARGS(UpdateCodeValueArgs, UPDATE_CODE_VALUE_ARGS)

#define DELETE_CODE_VALUE_ARGS(F) F(int32_t, value_id, "valueId")
CVZ_ARGS(DeleteCodeValueArgs, DELETE_CODE_VALUE_ARGS)

#define LIST_UDFS_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListUdfsArgs, LIST_UDFS_ARGS)

#define ADD_UDF_ARGS(F)                                     \
  F(std::optional<int32_t>, project_id, "projectId")        \
  F(std::string, name, "name", Required(120, "Field name")) \
  F(CodeText<UdfKind>, kind, "kind", ByBody)                \
  F(std::vector<std::string>, options, "options", Name)
CVZ_ARGS(AddUdfArgs, ADD_UDF_ARGS)

#define DELETE_UDF_ARGS(F) F(int32_t, udf_id, "udfId")
CVZ_ARGS(DeleteUdfArgs, DELETE_UDF_ARGS)

#define LIST_RESOURCES_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListResourcesArgs, LIST_RESOURCES_ARGS)

#define ADD_RESOURCE_ARGS(F)                          \
  F(std::optional<int32_t>, project_id, "projectId")  \
  F(std::string, name, "name", Required(120, "Name")) \
  F(std::string, role, "role", Name)
CVZ_ARGS(AddResourceArgs, ADD_RESOURCE_ARGS)

#define DELETE_RESOURCE_ARGS(F) F(int32_t, id, "id")
CVZ_ARGS(DeleteResourceArgs, DELETE_RESOURCE_ARGS)

#define LIST_BASELINES_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListBaselinesArgs, LIST_BASELINES_ARGS)

#define CREATE_BASELINE_ARGS(F)       \
  F(int32_t, project_id, "projectId") \
  F(std::string, name, "name", Required(120, "Baseline name"))
CVZ_ARGS(CreateBaselineArgs, CREATE_BASELINE_ARGS)

#define SET_CONTRACT_BASELINE_ARGS(F) \
  F(int32_t, project_id, "projectId") \
  F(int32_t, baseline_id, "baselineId")
CVZ_ARGS(SetContractBaselineArgs, SET_CONTRACT_BASELINE_ARGS)

#define DELETE_BASELINE_ARGS(F)       \
  F(int32_t, project_id, "projectId") \
  F(int32_t, baseline_id, "baselineId")
CVZ_ARGS(DeleteBaselineArgs, DELETE_BASELINE_ARGS)

#define COMPARE_BASELINE_ARGS(F)      \
  F(int32_t, project_id, "projectId") \
  F(int32_t, baseline_id, "baselineId")
CVZ_ARGS(CompareBaselineArgs, COMPARE_BASELINE_ARGS)

#define LIST_LAYOUTS_ARGS(F)          \
  F(int32_t, project_id, "projectId") \
  F(std::string, window, "window", Id)
CVZ_ARGS(ListLayoutsArgs, LIST_LAYOUTS_ARGS)

#define SAVE_LAYOUT_ARGS(F)           \
  F(int32_t, project_id, "projectId") \
  F(Layout, layout, "layout")
CVZ_ARGS(SaveLayoutArgs, SAVE_LAYOUT_ARGS)

#define DELETE_LAYOUT_ARGS(F)         \
  F(int32_t, project_id, "projectId") \
  F(int32_t, id, "id")
CVZ_ARGS(DeleteLayoutArgs, DELETE_LAYOUT_ARGS)

#define SAVE_FILTER_ARGS(F) F(SavedFilter, filter, "filter")
CVZ_ARGS(SaveFilterArgs, SAVE_FILTER_ARGS)

#define DELETE_FILTER_ARGS(F) F(int32_t, id, "id")
CVZ_ARGS(DeleteFilterArgs, DELETE_FILTER_ARGS)

namespace {

// ---- code types and values ----

Result<std::vector<CodeType>> cmd_list_code_types(CommandContext& ctx, const ListCodeTypesArgs& a) {
  // Takes a plain project id, whereas adding a type takes an optional one.
  return list_code_types(ctx.db(), ctx.user(), a.project_id);
}

Result<int32_t> cmd_add_code_type(CommandContext& ctx, const AddCodeTypeArgs& a) {
  // project_id is an optional and is passed on as one, so a type added without a project stays
  // distinct from one added with project id 0.
  return add_code_type(ctx.db(), ctx.user(), a.project_id, a.name);
}

Status cmd_rename_code_type(CommandContext& ctx, const RenameCodeTypeArgs& a) {
  // Carries no project id, so a rename cannot ask for the type to be moved to another project.
  return rename_code_type(ctx.db(), ctx.user(), a.type_id, a.name);
}

Status cmd_delete_code_type(CommandContext& ctx, const DeleteCodeTypeArgs& a) {
  // The assignments to items go with the type, as the command's description says. This handler
  // gives no count of them beforehand; count_code_uses is the command for that.
  return delete_code_type(ctx.db(), ctx.user(), a.type_id);
}

Result<int32_t> cmd_add_code_value(CommandContext& ctx, const AddCodeValueArgs& a) {
  // parent_id is optional, so a value can be added directly under its type or below another value.
  // type_id is needed in both cases, and it comes before parent_id in the call.
  return add_code_value(ctx.db(), ctx.user(), a.type_id, a.parent_id, a.code, a.description);
}

Status cmd_update_code_value(CommandContext& ctx, const UpdateCodeValueArgs& a) {
  // Sends code and description together, so a caller that changes one has to send the other as it
  // was. Neither the type nor the parent is among the arguments, so this command cannot be used to
  // move a value.
  return update_code_value(ctx.db(), ctx.user(), a.value_id, a.code, a.description);
}

Result<int32_t> cmd_count_code_uses(CommandContext& ctx, const CountCodeUsesArgs& a) {
  // The id alone does not say what is meant, as a code type and a code value may both have id 7;
  // the text in what tells them apart. The handler keeps no list of accepted words and passes the
  // text on.
  return count_code_uses(ctx.db(), ctx.user(), a.what, a.id);
}

Status cmd_delete_code_value(CommandContext& ctx, const DeleteCodeValueArgs& a) {
  // Takes the value's id without its type.
  return delete_code_value(ctx.db(), ctx.user(), a.value_id);
}

// ---- user-defined fields ----

Result<std::vector<Udf>> cmd_list_udfs(CommandContext& ctx, const ListUdfsArgs& a) {
  return list_udfs(ctx.db(), ctx.user(), a.project_id);
}

Result<int32_t> cmd_add_udf(CommandContext& ctx, const AddUdfArgs& a) {
  // options is passed on whatever the kind is, though choices make sense for a list field. A text
  // field with no choices sends an empty vector; the handler does not test that kind and options
  // fit together.
  return add_udf(ctx.db(), ctx.user(), a.project_id, a.name, a.kind, a.options);
}

Status cmd_delete_udf(CommandContext& ctx, const DeleteUdfArgs& a) {
  // Gets the field's id alone; how many items carry the field can be asked first through
  // count_code_uses.
  return delete_udf(ctx.db(), ctx.user(), a.udf_id);
}

// ---- resources ----

Result<std::vector<Resource>> cmd_list_resources(CommandContext& ctx, const ListResourcesArgs& a) {
  return list_resources(ctx.db(), ctx.user(), a.project_id);
}

Result<int32_t> cmd_add_resource(CommandContext& ctx, const AddResourceArgs& a) {
  // The project is optional here as it is for code types and fields. name and role are both
  // strings, so their order in the call is not guarded by the compiler.
  return add_resource(ctx.db(), ctx.user(), a.project_id, a.name, a.role);
}

Status cmd_delete_resource(CommandContext& ctx, const DeleteResourceArgs& a) {
  return delete_resource(ctx.db(), ctx.user(), a.id);
}

// ---- baselines ----

Result<std::vector<Baseline>> cmd_list_baselines(CommandContext& ctx, const ListBaselinesArgs& a) {
  return list_baselines(ctx.db(), ctx.user(), a.project_id);
}

Result<int32_t> cmd_create_baseline(CommandContext& ctx, const CreateBaselineArgs& a) {
  // Takes no items from the caller: the baseline is made from the BoQ as stored, so edits not yet
  // saved are not part of it.
  return create_baseline(ctx.db(), ctx.user(), a.project_id, a.name);
}

Status cmd_set_contract_baseline(CommandContext& ctx, const SetContractBaselineArgs& a) {
  // project_id and baseline_id are both int32_t; with project 3 and baseline 12 the call must read
  // 3, 12, and the reverse would compile just as well.
  return set_contract_baseline(ctx.db(), ctx.user(), a.project_id, a.baseline_id);
}

Status cmd_delete_baseline(CommandContext& ctx, const DeleteBaselineArgs& a) {
  // Deletes without asking anything itself. The effect on applications already sent out is told by
  // the question command below, which has to be called before this one to be of use.
  return delete_baseline(ctx.db(), ctx.user(), a.project_id, a.baseline_id);
}

// Shares DeleteBaselineArgs with the deletion, so the question and the act name the baseline in
// the same way. A field added to that struct becomes an argument of both commands.
Result<IssuedChange> cmd_delete_baseline_question(CommandContext& ctx, const DeleteBaselineArgs& a) {
  return delete_baseline_question(ctx.db(), ctx.user(), a.project_id, a.baseline_id);
}

Result<std::vector<BaselineDiff>> cmd_compare_baseline(CommandContext& ctx, const CompareBaselineArgs& a) {
  // Names one baseline only, because the other side of the comparison is the current BoQ. The
  // result therefore may differ between two calls if the BoQ was edited in between.
  return compare_baseline(ctx.db(), ctx.user(), a.project_id, a.baseline_id);
}

// ---- layouts and filters ----

Result<std::vector<Layout>> cmd_list_layouts(CommandContext& ctx, const ListLayoutsArgs& a) {
  // Narrows by window as well as project, so layouts of one window are fetched at a time.
  return list_layouts(ctx.db(), ctx.user(), a.project_id, a.window);
}

Result<int32_t> cmd_save_layout(CommandContext& ctx, const SaveLayoutArgs& a) {
  // Takes no window argument beside the Layout, unlike the list command.
  return save_layout(ctx.db(), ctx.user(), a.project_id, a.layout);
}

Status cmd_delete_layout(CommandContext& ctx, const DeleteLayoutArgs& a) {
  // Project first, then the layout's id; both are int32_t, so a swap would go unnoticed by the
  // compiler.
  return delete_layout(ctx.db(), ctx.user(), a.project_id, a.id);
}

// The second parameter has no name because nothing is read from it; it keeps the handler in the
// same two-parameter shape as the others. The context's database and user are enough, since
// filters are listed by user and not by project.
Result<std::vector<SavedFilter>> cmd_list_filters(CommandContext& ctx, const NoArgs&) {
  return list_filters(ctx.db(), ctx.user());
}

Result<int32_t> cmd_save_filter(CommandContext& ctx, const SaveFilterArgs& a) {
  // The filter goes on whole and without a project id, in line with the list above.
  return save_filter(ctx.db(), ctx.user(), a.filter);
}

Status cmd_delete_filter(CommandContext& ctx, const DeleteFilterArgs& a) {
  // The user is passed along with the id, so the repository knows who asks for the deletion.
  return delete_filter(ctx.db(), ctx.user(), a.id);
}

}  // namespace

// Binds the public command names to the handlers above. The handler is a template argument, so a
// misspelt handler fails to compile, while the name in quotes is plain text that the compiler does
// not compare with it. Handlers have to be declared before this function, and reading() is added
// by hand to the entries that change nothing.
void add_code_commands(std::vector<CommandSpec>& t) {
  t.push_back(
      command<&cmd_list_code_types>("list_code_types", Gate::Session, "The project's code types with their values.")
          .reading());
  t.push_back(command<&cmd_add_code_type>("add_code_type", Gate::Session, "Adds a code type."));
  t.push_back(command<&cmd_rename_code_type>("rename_code_type", Gate::Session, "Renames a code type."));
  t.push_back(command<&cmd_delete_code_type>("delete_code_type", Gate::Session,
                                             "Deletes a code type and its assignments to items."));
  t.push_back(command<&cmd_add_code_value>("add_code_value", Gate::Session, "Adds a value to a code type."));
  t.push_back(command<&cmd_update_code_value>("update_code_value", Gate::Session, "Changes a code value."));
  // Counts live items, and is marked reading() because asking leaves the codes and their
  // assignments as they are.
  t.push_back(command<&cmd_count_code_uses>(
                  "count_code_uses", Gate::Session,
                  "How many live items carry a code type, a code value, a field or a resource, before it is deleted.")
                  .reading());
  t.push_back(command<&cmd_delete_code_value>("delete_code_value", Gate::Session,
                                              "Deletes a code value and its assignments to items."));
  t.push_back(command<&cmd_list_udfs>("list_udfs", Gate::Session, "The project's user-defined fields.").reading());
  t.push_back(
      command<&cmd_add_udf>("add_udf", Gate::Session, "Adds a user-defined field of kind text, number, date or list."));
  t.push_back(command<&cmd_delete_udf>("delete_udf", Gate::Session, "Deletes a user-defined field."));
  t.push_back(command<&cmd_list_resources>("list_resources", Gate::Session, "The project's resources.").reading());
  t.push_back(command<&cmd_add_resource>("add_resource", Gate::Session, "Adds a resource."));
  t.push_back(command<&cmd_delete_resource>("delete_resource", Gate::Session, "Deletes a resource."));
  t.push_back(command<&cmd_list_baselines>("list_baselines", Gate::Session, "The project's baselines.").reading());
  t.push_back(command<&cmd_create_baseline>("create_baseline", Gate::Session, "Takes a baseline of the BoQ."));
  // A command of its own, apart from taking a baseline: creating one passes no wish to make it the
  // contract baseline, so that needs this second call with the baseline's id.
  t.push_back(command<&cmd_set_contract_baseline>("set_contract_baseline", Gate::Session,
                                                  "Makes a baseline the contract baseline."));
  t.push_back(command<&cmd_delete_baseline>("delete_baseline", Gate::Session, "Deletes a baseline."));
  // Marked reading() while delete_baseline is not: it values what the deletion would move and
  // writes nothing, so it can be asked and then dropped.
  t.push_back(command<&cmd_delete_baseline_question>(
                  "delete_baseline_question", Gate::Session,
                  "What deleting a baseline would move of the applications sent out, valued and not written.")
                  .reading());
  t.push_back(command<&cmd_compare_baseline>("compare_baseline", Gate::Session,
                                             "The differences between a baseline and the current BoQ.")
                  .reading());
  t.push_back(
      command<&cmd_list_layouts>("list_layouts", Gate::Session, "The saved grid layouts of a window.").reading());
  t.push_back(command<&cmd_save_layout>("save_layout", Gate::Session, "Saves a grid layout."));
  t.push_back(command<&cmd_delete_layout>("delete_layout", Gate::Session, "Deletes a grid layout."));
  // Registered like the rest although its handler takes NoArgs; it needs no field list of its own.
  t.push_back(command<&cmd_list_filters>("list_filters", Gate::Session, "The user's saved filters.").reading());
  t.push_back(command<&cmd_save_filter>("save_filter", Gate::Session, "Saves a filter."));
  t.push_back(command<&cmd_delete_filter>("delete_filter", Gate::Session, "Deletes a saved filter."));
}

}  // namespace corvane
