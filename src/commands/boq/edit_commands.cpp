// Commands of the BoQ window: loading the view, cell edits, undo and redo.
// Each reads its arguments, calls one repository operation and answers with
// the record.
#include "commands/areas.h"
#include "commands/command.h"
#include "domain/boq/records.h"
#include "repo/boq/edit_log.h"
#include "repo/boq/edits.h"
#include "repo/boq/item_choices.h"
#include "repo/boq/view.h"

namespace corvane {

// In these lists the quoted text is the argument's key as the caller sends it, and the name before
// it is the field the handler reads, so "projectId" arrives as a.project_id.
#define LOAD_BOQ_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(LoadBoqArgs, LOAD_BOQ_ARGS)

#define LIST_ITEM_CHOICES_ARGS(F)     \
  F(int32_t, project_id, "projectId") \
  F(std::string, window, "window", Id)
CVZ_ARGS(ListItemChoicesArgs, LIST_ITEM_CHOICES_ARGS)

#define COUNT_ITEM_LINKS_ARGS(F)      \
  F(int32_t, project_id, "projectId") \
  F(std::vector<int32_t>, ids, "ids")
CVZ_ARGS(CountItemLinksArgs, COUNT_ITEM_LINKS_ARGS)

#define COUNT_BILL_LINKS_ARGS(F) F(int32_t, bill_id, "billId")
CVZ_ARGS(CountBillLinksArgs, COUNT_BILL_LINKS_ARGS)

#define EDIT_BOQ_CELLS_ARGS(F)        \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(std::vector<CellEdit>, edits, "edits")
CVZ_ARGS(EditBoqCellsArgs, EDIT_BOQ_CELLS_ARGS)

#define UNDO_BOQ_ARGS(F)              \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(bool, redo, "redo")
CVZ_ARGS(UndoBoqArgs, UNDO_BOQ_ARGS)

namespace {

Result<std::vector<ItemChoice>> cmd_list_item_choices(CommandContext& ctx, const ListItemChoicesArgs& a) {
  return load_item_choices(ctx.db(), ctx.user(), a.project_id, a.window);
}

// The ids are passed on as they were sent, so an empty list or a repeated id reaches
// count_item_links() unchanged.
Result<ItemLinks> cmd_count_item_links(CommandContext& ctx, const CountItemLinksArgs& a) {
  return count_item_links(ctx.db(), ctx.user(), a.project_id, a.ids);
}

// A bill's id is enough here: no project is sent, so the repository has to work from the bill
// alone.
Result<BillLinks> cmd_count_bill_links(CommandContext& ctx, const CountBillLinksArgs& a) {
  return count_bill_links(ctx.db(), ctx.user(), a.bill_id);
}

Result<BoqView> cmd_load_boq(CommandContext& ctx, const LoadBoqArgs& a) {
  return load_boq_view(ctx.db(), ctx.user(), a.project_id);
}

// The whole list goes down in one call with one version, which is what makes it a single undo
// step: three cells edited together are taken back together. The general text check treats each
// value as its column's text. With field "unit", a line break inside the value is refused as "Unit
// contains a control character."; with field "description", the same line break passes.
Result<BoqPatch> cmd_edit_boq_cells(CommandContext& ctx, const EditBoqCellsArgs& a) {
  return edit_boq_cells(ctx.db(), ctx.user(), a.project_id, a.version, a.edits);
}

// One handler serves both directions: redo false takes the last step back and redo true applies it
// again. Both answer with a BoqPatch, as an edit does, so a caller can treat the three answers
// alike.
Result<BoqPatch> cmd_undo_boq(CommandContext& ctx, const UndoBoqArgs& a) {
  return undo_boq(ctx.db(), ctx.user(), a.project_id, a.version, a.redo);
}

}  // namespace

// The handler is a template argument of command<>, so a row is tied to its function at compile
// time, while the name is only a string that callers use. Renaming a handler is harmless to
// callers; changing the string is not.
void add_boq_edit_commands(std::vector<CommandSpec>& t) {
  t.push_back(command<&cmd_load_boq>("load_boq", Gate::Session, "The project's bills, items and totals.").reading());
  t.push_back(command<&cmd_list_item_choices>(
      "list_item_choices", Gate::Session,
      "The project's items by reference and description, for a window that links its records to items."));
  t.push_back(
      command<&cmd_count_item_links>(
          "count_item_links", Gate::Session,
          "How many expenses, inspection requests, measurement sheets, positions, milestones, engineering stages, "
          "subcontract lines, rate analyses, quotation lines, sum instructions, variation lines, approved variations' "
          "lines and time distributions link to the items or their sub-items.")
          .reading());
  t.push_back(command<&cmd_count_bill_links>(
                  "count_bill_links", Gate::Session,
                  "What names the bill (its variations, its months of time distribution, the engineering fee), for the "
                  "question before it is deleted.")
                  .reading());
  t.push_back(command<&cmd_edit_boq_cells>("edit_boq_cells", Gate::Session,
                                           "Applies a list of cell edits as one undoable step."));
  // The description has to keep explaining the flag, since the command's name speaks of undo only.
  t.push_back(command<&cmd_undo_boq>("undo_boq", Gate::Session,
                                     "Undoes (or with redo true, redoes) the user's last BoQ edit step."));
}

}  // namespace corvane
