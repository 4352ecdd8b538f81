// Commands of a subcontract's lines: one line by hand, its delete, and many
// BoQ items assigned at once.
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/subcontract/lines.h"

namespace corvane {

// Changes the lines of a subcontract, one at a time or for many BoQ items together. Saving and
// assigning name the subcontract and its version, while deleting names the line itself. There is
// no command here that reads lines, and none of the three is marked as reading.
#define SAVE_SC_LINE_ARGS(F)                  \
  F(int32_t, subcontract_id, "subcontractId") \
  F(int32_t, version, "version")              \
  F(ScLineInput, line, "line")
CVZ_ARGS(SaveScLineArgs, SAVE_SC_LINE_ARGS)

#define ASSIGN_SC_ITEMS_ARGS(F)                                \
  F(int32_t, subcontract_id, "subcontractId")                  \
  F(int32_t, version, "version")                               \
  F(std::vector<int32_t>, item_ids, "itemIds")                 \
  F(std::optional<std::string>, split_pct, "splitPct", Number) \
  F(std::optional<std::string>, split_qty, "splitQty", Number)
CVZ_ARGS(AssignScItemsArgs, ASSIGN_SC_ITEMS_ARGS)

#define DELETE_SC_LINE_ARGS(F) \
  F(int32_t, id, "id")         \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteScLineArgs, DELETE_SC_LINE_ARGS)

namespace {

Result<int32_t> cmd_save_sc_line(CommandContext& ctx, const SaveScLineArgs& a) {
  return save_sc_line(ctx.db(), ctx.user(), a.subcontract_id, a.version, a.line);
}

// The split is given as a percentage or a quantity, both optional decimal text. With splitPct "25"
// and no splitQty, the first arrives holding "25" and the second empty. Both go on untouched, so
// the case of both or neither is not decided here. Their types are the same, so their order in the
// call matters.
Result<int32_t> cmd_assign_sc_items(CommandContext& ctx, const AssignScItemsArgs& a) {
  return assign_items_to_subcontract(ctx.db(), ctx.user(), a.subcontract_id, a.version, a.item_ids, a.split_pct,
                                     a.split_qty);
}

// The version is a plain number beside the id, and both are int32_t, so the compiler would not
// notice them swapped.
Status cmd_delete_sc_line(CommandContext& ctx, const DeleteScLineArgs& a) {
  return delete_sc_line(ctx.db(), ctx.user(), a.id, a.version);
}

}  // namespace

void add_subcontract_line_commands(std::vector<CommandSpec>& t) {
  t.push_back(command<&cmd_save_sc_line>("save_sc_line", Gate::Session, "Saves a subcontract line."));
  t.push_back(command<&cmd_assign_sc_items>("assign_sc_items", Gate::Session,
                                            "Assigns BoQ items to a subcontract by a split percentage or quantity."));
  t.push_back(command<&cmd_delete_sc_line>("delete_sc_line", Gate::Session, "Deletes a subcontract line."));
}

}  // namespace corvane
