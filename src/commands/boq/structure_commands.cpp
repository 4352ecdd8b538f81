// Commands of the BoQ and bills windows that change the structure: bills,
// adding, deleting and moving items, renumbering, find and replace, pasted
// rows and imports. Each reads its arguments, calls one repository operation
// and answers with the record.
#include <algorithm>
#include <cctype>

#include "commands/areas.h"
#include "commands/command.h"
#include "domain/boq/records.h"
#include "import/boq_excel.h"
#include "import/boq_pdf.h"
#include "import/import_preview.h"
#include "repo/boq/bills.h"
#include "repo/boq/find_replace.h"
#include "repo/boq/import_save.h"
#include "repo/boq/numbering.h"
#include "repo/boq/structure.h"
#include "util/protected_paths.h"

namespace corvane {

// Creating needs the project, because there is no bill yet to lead to it. The commands that
// change, delete or move an existing bill take the bill's id in its place.
#define CREATE_BILL_ARGS(F)           \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(BillInput, bill, "bill")
CVZ_ARGS(CreateBillArgs, CREATE_BILL_ARGS)

#define UPDATE_BILL_ARGS(F)      \
  F(int32_t, bill_id, "billId")  \
  F(int32_t, version, "version") \
  F(BillInput, bill, "bill")
CVZ_ARGS(UpdateBillArgs, UPDATE_BILL_ARGS)

#define DELETE_BILL_ARGS(F)     \
  F(int32_t, bill_id, "billId") \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteBillArgs, DELETE_BILL_ARGS)

#define MOVE_BILL_ARGS(F)        \
  F(int32_t, bill_id, "billId")  \
  F(int32_t, version, "version") \
  F(int32_t, direction, "direction")
CVZ_ARGS(MoveBillArgs, MOVE_BILL_ARGS)

#define ADD_BOQ_ITEM_ARGS(F)          \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(NewItem, item, "item")
CVZ_ARGS(AddBoqItemArgs, ADD_BOQ_ITEM_ARGS)

#define DELETE_BOQ_ITEMS_ARGS(F)      \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(std::vector<int32_t>, ids, "ids")
CVZ_ARGS(DeleteBoqItemsArgs, DELETE_BOQ_ITEMS_ARGS)

#define MOVE_BOQ_ITEM_ARGS(F)         \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(int32_t, item_id, "itemId")       \
  F(int32_t, direction, "direction")
CVZ_ARGS(MoveBoqItemArgs, MOVE_BOQ_ITEM_ARGS)

#define INDENT_BOQ_ITEM_ARGS(F)       \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(int32_t, item_id, "itemId")       \
  F(bool, indent, "indent")
CVZ_ARGS(IndentBoqItemArgs, INDENT_BOQ_ITEM_ARGS)

#define MOVE_BOQ_ITEMS_TO_BILL_ARGS(F) \
  F(int32_t, project_id, "projectId")  \
  F(int32_t, version, "version")       \
  F(std::vector<int32_t>, ids, "ids")  \
  F(int32_t, bill_id, "billId")
CVZ_ARGS(MoveBoqItemsToBillArgs, MOVE_BOQ_ITEMS_TO_BILL_ARGS)

#define RENUMBER_BILL_ARGS(F)         \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(int32_t, bill_id, "billId")
CVZ_ARGS(RenumberBillArgs, RENUMBER_BILL_ARGS)

#define FIND_REPLACE_BOQ_ARGS(F)      \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(FindReplace, request, "request")
CVZ_ARGS(FindReplaceBoqArgs, FIND_REPLACE_BOQ_ARGS)

#define APPEND_BOQ_ROWS_ARGS(F)                           \
  F(int32_t, project_id, "projectId")                     \
  F(int32_t, version, "version")                          \
  F(std::optional<int32_t>, bill_id, "billId")            \
  F(std::vector<ImportRow>, rows, "rows")                 \
  F(std::optional<std::vector<CellEdit>>, edits, "edits") \
  F(std::optional<int32_t>, after_id, "afterId")
CVZ_ARGS(AppendBoqRowsArgs, APPEND_BOQ_ROWS_ARGS)

#define PREVIEW_BOQ_IMPORT_ARGS(F) F(std::string, path, "path", Path)
CVZ_ARGS(PreviewBoqImportArgs, PREVIEW_BOQ_IMPORT_ARGS)

#define IMPORT_BOQ_PREVIEW_ARGS(F)    \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(ImportPreview, preview, "preview")
CVZ_ARGS(ImportBoqPreviewArgs, IMPORT_BOQ_PREVIEW_ARGS)

namespace {

// Every saving command in this group except find and replace answers with a BoqView, the type
// load_boq gives, so the caller gets a view and not a patch to apply to an old one.
Result<BoqView> cmd_create_bill(CommandContext& ctx, const CreateBillArgs& a) {
  return insert_bill(ctx.db(), ctx.user(), a.project_id, a.version, a.bill);
}

Result<BoqView> cmd_update_bill(CommandContext& ctx, const UpdateBillArgs& a) {
  return update_bill(ctx.db(), ctx.user(), a.bill_id, a.version, a.bill);
}

// The rule that the bill holds no items is left to delete_bill(); the handler passes on only the
// id and the version.
Result<BoqView> cmd_delete_bill(CommandContext& ctx, const DeleteBillArgs& a) {
  return delete_bill(ctx.db(), ctx.user(), a.bill_id, a.version);
}

// The direction is a plain number passed on as sent, so its meaning is settled in move_bill().
Result<BoqView> cmd_move_bill(CommandContext& ctx, const MoveBillArgs& a) {
  return move_bill(ctx.db(), ctx.user(), a.bill_id, a.version, a.direction);
}

Result<BoqView> cmd_add_boq_item(CommandContext& ctx, const AddBoqItemArgs& a) {
  return add_boq_item(ctx.db(), ctx.user(), a.project_id, a.version, a.item);
}

// The ids go down as one list under one version, so the deletion is a single operation for the
// repository. Sub-items need not be listed: they go with their parents.
Result<BoqView> cmd_delete_boq_items(CommandContext& ctx, const DeleteBoqItemsArgs& a) {
  return delete_boq_items(ctx.db(), ctx.user(), a.project_id, a.version, a.ids);
}

Result<BoqView> cmd_move_boq_item(CommandContext& ctx, const MoveBoqItemArgs& a) {
  return move_boq_item(ctx.db(), ctx.user(), a.project_id, a.version, a.item_id, a.direction);
}

// True indents the item and false outdents it, so there is no third value to handle, unlike the
// number used for moving.
Result<BoqView> cmd_indent_boq_item(CommandContext& ctx, const IndentBoqItemArgs& a) {
  return indent_boq_item(ctx.db(), ctx.user(), a.project_id, a.version, a.item_id, a.indent);
}

Result<BoqView> cmd_move_boq_items_to_bill(CommandContext& ctx, const MoveBoqItemsToBillArgs& a) {
  return move_boq_items_to_bill(ctx.db(), ctx.user(), a.project_id, a.version, a.ids, a.bill_id);
}

// The project is sent as well as the bill, although update_bill and its neighbours manage with the
// bill alone.
Result<BoqView> cmd_renumber_bill(CommandContext& ctx, const RenumberBillArgs& a) {
  return renumber_bill(ctx.db(), ctx.user(), a.project_id, a.version, a.bill_id);
}

// The one change here with an answer type of its own, ReplaceResult, so a caller can't treat it as
// a plain view.
Result<ReplaceResult> cmd_find_replace_boq(CommandContext& ctx, const FindReplaceBoqArgs& a) {
  return find_replace_boq(ctx.db(), ctx.user(), a.project_id, a.version, a.request);
}

// Two kinds of call arrive here. With neither edits nor afterId the rows are simply appended, and
// the bill may be left out. With either one it is a paste on the grid, which needs a bill. It is
// presence that counts, not content: an empty edits list still takes the paste path.
Result<BoqView> cmd_append_boq_rows(CommandContext& ctx, const AppendBoqRowsArgs& a) {
  // The object needs its name even though nothing reads it: it lives until the handler returns and
  // so spans whichever write is made. An unnamed temporary would be destroyed at the end of this
  // line.
  const LongWrite shown(a.project_id);
  // A paste on the grid's items: the cells it writes over and its new rows go in together.
  if (a.edits || a.after_id) {
    // The paste path dereferences the optional bill just below, so it must be known to hold a
    // value. For example, afterId 42 without billId ends here, while rows alone without billId go
    // on to insert_import_rows().
    if (!a.bill_id) return CommandError::not_found("Bill not found.");
    // A call with only afterId has no cells to write over, so value_or() gives an empty list. A
    // call with only edits passes on an empty after_id.
    return paste_boq_rows(ctx.db(), ctx.user(), a.project_id, a.version, *a.bill_id,
                          PastedOver{a.edits.value_or(std::vector<CellEdit>{}), a.after_id}, a.rows);
  }
  return insert_import_rows(ctx.db(), ctx.user(), a.project_id, a.version, a.bill_id, a.rows);
}

// The preview comes from the caller and is not read from the file again, so what is saved is what
// was sent back, with any changes made to it since the preview was shown.
Result<BoqView> cmd_import_boq_preview(CommandContext& ctx, const ImportBoqPreviewArgs& a) {
  // Held for the whole save, as in the handler above.
  const LongWrite shown(a.project_id);
  return save_boq_import(ctx.db(), ctx.user(), a.project_id, a.version, a.preview);
}

// Looks at the name only and never opens the file. The path is taken by value so that it can be
// lowered in place without changing the caller's: "Bill.PDF" and "bill.pdf" both match,
// "bill.pdf.xlsx" does not.
bool names_pdf(std::string path) {
  // Bytes pass through unsigned char because std::tolower is undefined for negative values, which
  // the bytes of a non-ASCII file name can be where char is signed.
  std::transform(path.begin(), path.end(), path.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return path.size() >= 4 && path.ends_with(".pdf");
}

// Reads the file only; no module access is needed to look at it.
Result<ImportPreview> cmd_preview_boq_import(CommandContext&, const PreviewBoqImportArgs& a) {
  // Any name that does not end in .pdf, including one with no extension, is read as a workbook,
  // and an error from that reader is returned as it is.
  if (names_pdf(a.path)) return preview_boq_file(a.path);
  // Not const, so that the return below can move the preview into the result.
  CVZ_TRY_ASSIGN(ImportPreview preview, preview_boq_workbook(a.path));
  return preview;
}

}  // namespace

// The saving rows keep the default mode and carry no mark; a new command that changes the BoQ
// belongs with them and must not be marked reading().
void add_boq_structure_commands(std::vector<CommandSpec>& t) {
  t.push_back(command<&cmd_create_bill>("create_bill", Gate::Session, "Creates a bill."));
  t.push_back(command<&cmd_update_bill>("update_bill", Gate::Session, "Changes a bill."));
  t.push_back(command<&cmd_delete_bill>("delete_bill", Gate::Session, "Deletes a bill that holds no items."));
  t.push_back(command<&cmd_move_bill>("move_bill", Gate::Session, "Moves a bill up or down in the order of bills."));
  t.push_back(command<&cmd_add_boq_item>("add_boq_item", Gate::Session, "Adds a BoQ item."));
  t.push_back(command<&cmd_delete_boq_items>("delete_boq_items", Gate::Session, "Deletes items with their sub-items."));
  t.push_back(
      command<&cmd_move_boq_item>("move_boq_item", Gate::Session, "Moves an item up or down among its siblings."));
  t.push_back(command<&cmd_indent_boq_item>("indent_boq_item", Gate::Session, "Indents or outdents an item."));
  t.push_back(
      command<&cmd_move_boq_items_to_bill>("move_boq_items_to_bill", Gate::Session, "Moves items to another bill."));
  t.push_back(command<&cmd_renumber_bill>("renumber_bill", Gate::Session,
                                          "Renumbers the references of a bill's items by the bill's numbering rule."));
  t.push_back(
      command<&cmd_find_replace_boq>("find_replace_boq", Gate::Session, "Finds and replaces text in the items."));
  t.push_back(command<&cmd_append_boq_rows>(
      "append_boq_rows", Gate::Session, "Appends imported rows to a bill; a paste also writes the cells it covers."));
  // The only row here marked reading(). Looking at a file and saving it are two commands, so a
  // preview can be dropped without leaving anything in the project.
  t.push_back(command<&cmd_preview_boq_import>("preview_boq_import", Gate::Session,
                                               "Reads a BoQ workbook or PDF into a preview without saving.")
                  .reading());
  t.push_back(command<&cmd_import_boq_preview>("import_boq_preview", Gate::Session,
                                               "Saves a previewed BoQ import as bills and items."));
}

}  // namespace corvane
