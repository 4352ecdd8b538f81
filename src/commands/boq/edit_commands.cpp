// Commands of the BoQ window: loading the view, cell edits, undo and redo.
// Each reads its arguments, calls one repository operation and answers with
// the record.
#include "commands/bodies.h"
#include "domain/boq/records.h"
#include "repo/boq/view.h"
#include "repo/boq/edits.h"
#include "repo/boq/edit_log.h"

namespace corvane {
namespace {

Result<Json> cmd_load_boq(CommandContext& ctx) {
  return json_or(load_boq_view(ctx.db(), ctx.user(), ctx.args.int32("projectId")));
}

Result<Json> cmd_edit_boq_cells(CommandContext& ctx) {
  const auto edits = ctx.args.record<std::vector<CellEdit>>("edits");
  return json_or(edit_boq_cells(ctx.db(), ctx.user(), ctx.args.int32("projectId"), ctx.args.int32("version"), edits));
}

Result<Json> cmd_undo_boq(CommandContext& ctx) {
  return json_or(
      undo_boq(ctx.db(), ctx.user(), ctx.args.int32("projectId"), ctx.args.int32("version"), ctx.args.flag("redo")));
}

}  // namespace

void install_boq_bodies(std::vector<CommandSpec>& table) {
  set_body(table, "load_boq", &cmd_load_boq);
  set_body(table, "edit_boq_cells", &cmd_edit_boq_cells);
  set_body(table, "undo_boq", &cmd_undo_boq);
}

}  // namespace corvane
