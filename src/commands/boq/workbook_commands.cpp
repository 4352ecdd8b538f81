// Commands of the BoQ workbook round trip: the export (plain or for editing)
// and the updates read back from an edited copy.
#include "commands/bodies.h"
#include "domain/boq/records.h"
#include "repo/boq/workbook_updates.h"

namespace corvane {
namespace {

Result<Json> cmd_export_boq_excel(CommandContext& ctx) {
  return null_or(export_boq_excel(ctx.db(), ctx.user(), ctx.args.int32("projectId"),
                                  std::filesystem::path(ctx.args.text("path")), ctx.args.flag("forEditing")));
}

Result<Json> cmd_import_boq_updates(CommandContext& ctx) {
  return json_or(import_boq_updates(ctx.db(), ctx.user(), ctx.args.int32("projectId"), ctx.args.int32("version"),
                                    std::filesystem::path(ctx.args.text("path"))));
}

}  // namespace

void install_boq_workbook_bodies(std::vector<CommandSpec>& table) {
  set_body(table, "export_boq_excel", &cmd_export_boq_excel);
  set_body(table, "import_boq_updates", &cmd_import_boq_updates);
}

}  // namespace corvane
