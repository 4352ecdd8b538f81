// Commands of the measurement window: inspection requests and their workbook
// import, measurement sheets, and the draft update of a payment application
// from the project's records.
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/measure/inspections.h"
#include "repo/measure/ir_import.h"
#include "repo/measure/sheets.h"
#include "repo/valuation/reads.h"
#include "util/protected_paths.h"

namespace corvane {

// Connects the measurement window to the repository for inspection requests, their workbook
// import, measurement sheets and the draft update. Most commands follow one path: the arguments
// are decoded into a record, a cmd_ function passes its members on with the context's database and
// user, and the repository's result goes back untouched. Two differ: the import holds a LongWrite
// object while it runs, and the draft update reads its source through a lenient codec of its own.
// That codec has to stand above the argument record that uses it.
#define LIST_IRS_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListIrsArgs, LIST_IRS_ARGS)

#define SAVE_IR_ARGS(F)               \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(Ir, ir, "ir")
CVZ_ARGS(SaveIrArgs, SAVE_IR_ARGS)

#define DELETE_IR_ARGS(F) \
  F(int32_t, id, "id")    \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteIrArgs, DELETE_IR_ARGS)

#define IMPORT_IRS_ARGS(F)            \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(std::string, path, "path", Path)
CVZ_ARGS(ImportIrsArgs, IMPORT_IRS_ARGS)

#define LIST_SHEETS_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListSheetsArgs, LIST_SHEETS_ARGS)

#define SAVE_SHEET_ARGS(F)            \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(Sheet, sheet, "sheet")
CVZ_ARGS(SaveSheetArgs, SAVE_SHEET_ARGS)

#define DELETE_SHEET_ARGS(F) \
  F(int32_t, id, "id")       \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteSheetArgs, DELETE_SHEET_ARGS)

// The source as sent: any value is read, and one that is not text names no
// source, so the body refuses it in its own words.
struct DraftSourceText {
  // Empty when the sent value was not text. A sent empty string looks the same afterwards, so
  // later code cannot tell the two apart.
  std::string text;
};
// An explicit specialisation must be declared before the first use that would instantiate the
// general template, so keep it and RecordFields ahead of UpdateDraftArgs.
template <>
struct Codec<DraftSourceText> {
  // Writes the bare string and not an object with a text key, which matches what read accepts.
  static void write(Json& out, const DraftSourceText& v) { out = v.text; }
  static std::optional<std::string> read(const JsonIn& in, DraftSourceText& v) {
    // The type is tested before get, so a number, null or object never reaches the string
    // conversion. For example, "abc" is kept as abc, while 7 and null both become the empty
    // string.
    v.text = in.is_string() ? in.get<std::string>() : std::string();
    // No message is returned for any input, which leaves the refusal of a bad source to
    // update_draft.
    return std::nullopt;
  }
  // Borrows the type text of DraftSource, so the bindings show the narrower declared type although
  // read accepts more.
  static std::string ts(TsEmitter& e) { return Codec<DraftSource>::ts(e); }
};
// The value itself is the text: named by no key of its own.
template <>
struct RecordFields<DraftSourceText> {
  // R is deduced with its constness, so the same function visits a const record and a writable
  // one.
  template <class R, class V>
  static void each(R& v, V&& visit) {
    visit("", v.text, text_rules::ByBody);
  }
};

#define UPDATE_DRAFT_ARGS(F)        \
  F(int32_t, period_id, "periodId") \
  F(int32_t, version, "version")    \
  F(DraftSourceText, source, "source")
CVZ_ARGS(UpdateDraftArgs, UPDATE_DRAFT_ARGS)

namespace {

Result<std::vector<Ir>> cmd_list_irs(CommandContext& ctx, const ListIrsArgs& a) {
  return load_inspection_requests(ctx.db(), ctx.user(), a.project_id);
}

Result<int32_t> cmd_save_ir(CommandContext& ctx, const SaveIrArgs& a) {
  return upsert_inspection_request(ctx.db(), ctx.user(), a.project_id, a.version, a.ir);
}

Status cmd_delete_ir(CommandContext& ctx, const DeleteIrArgs& a) {
  return delete_inspection_request(ctx.db(), ctx.user(), a.id, a.version);
}

Result<ImportCount> cmd_import_irs(CommandContext& ctx, const ImportIrsArgs& a) {
  // Must stay a named local: it then lives until the import call below has returned. An unnamed
  // temporary would be destroyed at the end of this line, before the import starts.
  const LongWrite shown(a.project_id);
  return import_inspection_requests(ctx.db(), ctx.user(), a.project_id, a.version, a.path);
}

Result<std::vector<Sheet>> cmd_list_sheets(CommandContext& ctx, const ListSheetsArgs& a) {
  return load_measurement_sheets(ctx.db(), ctx.user(), a.project_id);
}

Result<int32_t> cmd_save_sheet(CommandContext& ctx, const SaveSheetArgs& a) {
  return upsert_measurement_sheet(ctx.db(), ctx.user(), a.project_id, a.version, a.sheet);
}

Status cmd_delete_sheet(CommandContext& ctx, const DeleteSheetArgs& a) {
  return delete_measurement_sheet(ctx.db(), ctx.user(), a.id, a.version);
}

// Works on a period and not on a project id. The wrapper is dropped here, so a source sent as 7
// arrives in update_draft as an empty string.
Result<DraftUpdate> cmd_update_draft(CommandContext& ctx, const UpdateDraftArgs& a) {
  return update_draft(ctx.db(), ctx.user(), a.period_id, a.version, a.source.text);
}

}  // namespace

void add_measure_measurement_commands(std::vector<CommandSpec>& t) {
  // Of the eight rows, the two that load lists carry reading(). The import and the draft update go
  // without it, like the saves and deletes.
  t.push_back(command<&cmd_list_irs>("list_irs", Gate::Session, "The project's inspection requests.").reading());
  t.push_back(command<&cmd_save_ir>("save_ir", Gate::Session, "Saves an inspection request."));
  t.push_back(command<&cmd_delete_ir>("delete_ir", Gate::Session, "Deletes an inspection request."));
  t.push_back(command<&cmd_import_irs>("import_irs", Gate::Session, "Imports inspection requests from a workbook."));
  t.push_back(command<&cmd_list_sheets>("list_sheets", Gate::Session, "The project's measurement sheets.").reading());
  t.push_back(
      command<&cmd_save_sheet>("save_sheet", Gate::Session, "Saves a measurement sheet with its dimension lines."));
  t.push_back(command<&cmd_delete_sheet>("delete_sheet", Gate::Session, "Deletes a measurement sheet."));
  t.push_back(command<&cmd_update_draft>("update_draft", Gate::Session,
                                         "Refreshes the draft payment application from one source."));
}

}  // namespace corvane
