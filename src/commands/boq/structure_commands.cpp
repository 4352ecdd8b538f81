// Commands of the BoQ and bills windows that change the structure: bills,
// adding, deleting and moving items, renumbering, find and replace, pasted
// rows and imports. Each reads its arguments, calls one repository operation
// and answers with the record.
#include <algorithm>
#include <cctype>

#include "commands/bodies.h"
#include "domain/boq/records.h"
#include "import/boq_excel.h"
#include "import/import_preview.h"
#include "repo/boq/bills.h"
#include "repo/boq/find_replace.h"
#include "repo/boq/import_save.h"
#include "repo/boq/numbering.h"
#include "repo/boq/structure.h"

namespace corvane {
namespace {

Result<Json> cmd_create_bill(CommandContext& ctx) {
  return json_or(insert_bill(ctx.db(), ctx.user(), ctx.args.int32("projectId"), ctx.args.int32("version"),
                                 ctx.args.record<BillInput>("bill")));
}

Result<Json> cmd_update_bill(CommandContext& ctx) {
  return json_or(update_bill(ctx.db(), ctx.user(), ctx.args.int32("billId"), ctx.args.int32("version"),
                                 ctx.args.record<BillInput>("bill")));
}

Result<Json> cmd_delete_bill(CommandContext& ctx) {
  return json_or(delete_bill(ctx.db(), ctx.user(), ctx.args.int32("billId"), ctx.args.int32("version")));
}

Result<Json> cmd_move_bill(CommandContext& ctx) {
  return json_or(move_bill(ctx.db(), ctx.user(), ctx.args.int32("billId"), ctx.args.int32("version"),
                               ctx.args.int32("direction")));
}

Result<Json> cmd_add_boq_item(CommandContext& ctx) {
  return json_or(add_boq_item(ctx.db(), ctx.user(), ctx.args.int32("projectId"), ctx.args.int32("version"),
                                  ctx.args.record<NewItem>("item")));
}

Result<Json> cmd_delete_boq_items(CommandContext& ctx) {
  return json_or(delete_boq_items(ctx.db(), ctx.user(), ctx.args.int32("projectId"), ctx.args.int32("version"),
                                      ctx.args.ids("ids")));
}

Result<Json> cmd_move_boq_item(CommandContext& ctx) {
  return json_or(move_boq_item(ctx.db(), ctx.user(), ctx.args.int32("projectId"), ctx.args.int32("version"),
                                   ctx.args.int32("itemId"), ctx.args.int32("direction")));
}

Result<Json> cmd_indent_boq_item(CommandContext& ctx) {
  return json_or(indent_boq_item(ctx.db(), ctx.user(), ctx.args.int32("projectId"), ctx.args.int32("version"),
                                     ctx.args.int32("itemId"), ctx.args.flag("indent")));
}

Result<Json> cmd_move_boq_items_to_bill(CommandContext& ctx) {
  return json_or(move_boq_items_to_bill(ctx.db(), ctx.user(), ctx.args.int32("projectId"),
                                            ctx.args.int32("version"), ctx.args.ids("ids"),
                                            ctx.args.int32("billId")));
}

Result<Json> cmd_renumber_bill(CommandContext& ctx) {
  return json_or(renumber_bill(ctx.db(), ctx.user(), ctx.args.int32("projectId"), ctx.args.int32("version"),
                                   ctx.args.int32("billId")));
}

Result<Json> cmd_find_replace_boq(CommandContext& ctx) {
  return json_or(find_replace_boq(ctx.db(), ctx.user(), ctx.args.int32("projectId"), ctx.args.int32("version"),
                                  ctx.args.record<FindReplace>("request")));
}

Result<Json> cmd_append_boq_rows(CommandContext& ctx) {
  return json_or(insert_import_rows(ctx.db(), ctx.user(), ctx.args.int32("projectId"),
                                        ctx.args.int32("version"), ctx.args.opt_int32("billId"),
                                        ctx.args.record<std::vector<ImportRow>>("rows")));
}

Result<Json> cmd_import_boq_preview(CommandContext& ctx) {
  return json_or(save_boq_import(ctx.db(), ctx.user(), ctx.args.int32("projectId"), ctx.args.int32("version"),
                                     ctx.args.record<ImportPreview>("preview")));
}

bool names_pdf(std::string path) {
  std::transform(path.begin(), path.end(), path.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return path.size() >= 4 && path.ends_with(".pdf");
}

// Reads the file only; no module access is needed to look at it.
Result<Json> cmd_preview_boq_import(CommandContext& ctx) {
  const std::string path = ctx.args.text("path");
  if (names_pdf(path)) return CommandError::invalid("Reading a BoQ from a PDF is not available yet.");
  CVZ_TRY_ASSIGN(ImportPreview preview, preview_boq_workbook(path));
  return to_json_value(preview);
}

}  // namespace

void install_boq_structure_bodies(std::vector<CommandSpec>& table) {
  set_body(table, "create_bill", &cmd_create_bill);
  set_body(table, "update_bill", &cmd_update_bill);
  set_body(table, "delete_bill", &cmd_delete_bill);
  set_body(table, "move_bill", &cmd_move_bill);
  set_body(table, "add_boq_item", &cmd_add_boq_item);
  set_body(table, "delete_boq_items", &cmd_delete_boq_items);
  set_body(table, "move_boq_item", &cmd_move_boq_item);
  set_body(table, "indent_boq_item", &cmd_indent_boq_item);
  set_body(table, "move_boq_items_to_bill", &cmd_move_boq_items_to_bill);
  set_body(table, "renumber_bill", &cmd_renumber_bill);
  set_body(table, "find_replace_boq", &cmd_find_replace_boq);
  set_body(table, "append_boq_rows", &cmd_append_boq_rows);
  set_body(table, "preview_boq_import", &cmd_preview_boq_import);
  set_body(table, "import_boq_preview", &cmd_import_boq_preview);
}

}  // namespace corvane
