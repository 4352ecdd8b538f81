// Commands of the commercial registers: the view of one register, the next
// reference, saving and deleting rows, the price-adjustment weights and the
// workbook export. Each reads its arguments and calls one repository
// operation.
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/registers/export.h"
#include "repo/registers/rows.h"
#include "repo/registers/view.h"
#include "repo/registers/weights.h"

namespace corvane {

// The member is register_key because register is a reserved word in C++; callers send it as
// "register". The type CodeText<RegisterKey> ties the text to the register keys, and every list
// here that names a register declares it in the same way.
#define LIST_REGISTER_ARGS(F)         \
  F(int32_t, project_id, "projectId") \
  F(CodeText<RegisterKey>, register_key, "register", ByBody)
CVZ_ARGS(ListRegisterArgs, LIST_REGISTER_ARGS)

#define NEW_REGISTER_REF_ARGS(F)      \
  F(int32_t, project_id, "projectId") \
  F(CodeText<RegisterKey>, register_key, "register", ByBody)
CVZ_ARGS(NewRegisterRefArgs, NEW_REGISTER_REF_ARGS)

#define SAVE_REGISTER_ROW_ARGS(F)                            \
  F(int32_t, project_id, "projectId")                        \
  F(int32_t, version, "version")                             \
  F(CodeText<RegisterKey>, register_key, "register", ByBody) \
  F(RegisterRowInput, row, "row")
CVZ_ARGS(SaveRegisterRowArgs, SAVE_REGISTER_ROW_ARGS)

#define DELETE_REGISTER_ROW_ARGS(F) \
  F(int32_t, id, "id")              \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteRegisterRowArgs, DELETE_REGISTER_ROW_ARGS)

using PriceWeightTexts = std::array<std::string, 4>;
// The array type needs its alias: written out in the list, the comma in std::array<std::string, 4>
// would split it into two macro arguments, as angle brackets do not protect commas from the
// preprocessor.
#define SET_PRICE_WEIGHTS_ARGS(F)     \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(PriceWeightTexts, weights, "weights", Number)
CVZ_ARGS(SetPriceWeightsArgs, SET_PRICE_WEIGHTS_ARGS)

#define EXPORT_REGISTER_ARGS(F)                              \
  F(int32_t, project_id, "projectId")                        \
  F(CodeText<RegisterKey>, register_key, "register", ByBody) \
  F(std::string, path, "path", Path)
CVZ_ARGS(ExportRegisterArgs, EXPORT_REGISTER_ARGS)

namespace {

// One handler covers all registers, with the key choosing between them, so a further register
// needs no command of its own.
Result<RegisterView> cmd_list_register(CommandContext& ctx, const ListRegisterArgs& a) {
  return load_register_view(ctx.db(), ctx.user(), a.project_id, a.register_key);
}

// Returns the reference as text only. The row that uses it is stored by a separate
// save_register_row call.
Result<std::string> cmd_new_register_ref(CommandContext& ctx, const NewRegisterRefArgs& a) {
  return propose_register_ref(ctx.db(), ctx.user(), a.project_id, a.register_key);
}

// The register key goes along with the row, since the row input is of one type for all registers.
Result<int32_t> cmd_save_register_row(CommandContext& ctx, const SaveRegisterRowArgs& a) {
  return upsert_register_row(ctx.db(), ctx.user(), a.project_id, a.version, a.register_key, a.row);
}

// Neither project nor register is passed: the row id alone has to identify the row.
Status cmd_delete_register_row(CommandContext& ctx, const DeleteRegisterRowArgs& a) {
  return delete_register_row(ctx.db(), ctx.user(), a.id, a.version);
}

// The array has a fixed size, so all four weights go down together as text; changing one means
// sending the other three again.
Status cmd_set_price_weights(CommandContext& ctx, const SetPriceWeightsArgs& a) {
  return set_price_weights(ctx.db(), ctx.user(), a.project_id, a.version, a.weights);
}

Status cmd_export_register(CommandContext& ctx, const ExportRegisterArgs& a) {
  return export_register(ctx.db(), ctx.user(), a.project_id, a.register_key, a.path);
}

}  // namespace

// Names must match the strings callers use, and each is bound to its handler through the template
// argument.
void add_registers_commands(std::vector<CommandSpec>& t) {
  t.push_back(command<&cmd_list_register>("list_register", Gate::Session,
                                          "One commercial register with its definition and rows.")
                  .reading());
  t.push_back(
      command<&cmd_new_register_ref>("new_register_ref", Gate::Session, "The next reference of a register.").reading());
  t.push_back(command<&cmd_save_register_row>("save_register_row", Gate::Session, "Saves a register row."));
  t.push_back(command<&cmd_delete_register_row>("delete_register_row", Gate::Session, "Deletes a register row."));
  t.push_back(command<&cmd_set_price_weights>("set_price_weights", Gate::Session,
                                              "Stores the project's price-adjustment weights."));
  // Exporting is marked reading(): it writes a workbook to path, while the commands that change
  // rows or weights go without the mark.
  t.push_back(
      command<&cmd_export_register>("export_register", Gate::Session, "Writes a register workbook to path.").reading());
}

}  // namespace corvane
