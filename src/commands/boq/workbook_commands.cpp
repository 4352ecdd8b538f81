// Commands of the BoQ workbook round trip: the export (plain or for editing)
// and the updates read back from an edited copy.
#include "commands/areas.h"
#include "commands/command.h"
#include "domain/boq/records.h"
#include "repo/boq/workbook_updates.h"
#include "util/protected_paths.h"

namespace corvane {

// Lets a caller write a project's BoQ to a workbook, see what an edited copy would change, and
// then apply those changes. A field list becomes an argument struct through CVZ_ARGS, a handler
// hands its fields to the repository with the context's database and user, and the add function
// enters the handler in the command table. The round trip starts with an export that has
// forEditing set, since that adds the hidden item keys for re-import. Import takes nothing over
// from the preview: it gets the path again, and a version besides.
#define EXPORT_BOQ_EXCEL_ARGS(F)      \
  F(int32_t, project_id, "projectId") \
  F(std::string, path, "path", Path)  \
  F(bool, for_editing, "forEditing")
CVZ_ARGS(ExportBoqExcelArgs, EXPORT_BOQ_EXCEL_ARGS)

#define IMPORT_BOQ_UPDATES_ARGS(F)    \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(std::string, path, "path", Path)
CVZ_ARGS(ImportBoqUpdatesArgs, IMPORT_BOQ_UPDATES_ARGS)

#define PREVIEW_BOQ_UPDATES_ARGS(F)   \
  F(int32_t, project_id, "projectId") \
  F(std::string, path, "path", Path)
CVZ_ARGS(PreviewBoqUpdatesArgs, PREVIEW_BOQ_UPDATES_ARGS)

namespace {

Status cmd_export_boq_excel(CommandContext& ctx, const ExportBoqExcelArgs& a) {
  return export_boq_excel(ctx.db(), ctx.user(), a.project_id, std::filesystem::path(a.path), a.for_editing);
}

Result<UpdateSummary> cmd_import_boq_updates(CommandContext& ctx, const ImportBoqUpdatesArgs& a) {
  // Held in a named local so that it lives until the import below has returned; an unnamed
  // temporary would be destroyed at the end of this line, before the import starts.
  const LongWrite shown(a.project_id);
  return import_boq_updates(ctx.db(), ctx.user(), a.project_id, a.version, std::filesystem::path(a.path));
}

Result<UpdatePreview> cmd_preview_boq_updates(CommandContext& ctx, const PreviewBoqUpdatesArgs& a) {
  return preview_boq_updates(ctx.db(), ctx.user(), a.project_id, std::filesystem::path(a.path));
}

}  // namespace

// Appends to t without clearing it, so entries already there stay, and a second call would enter
// the same names twice.
void add_boq_workbook_commands(std::vector<CommandSpec>& t) {
  t.push_back(command<&cmd_export_boq_excel>(
                  "export_boq_excel", Gate::Session,
                  "Writes the BoQ workbook to path; forEditing adds the hidden item keys for re-import.")
                  .reading());
  t.push_back(command<&cmd_preview_boq_updates>("preview_boq_updates", Gate::Session,
                                                "The cell edits a re-edited BoQ workbook would make, without making "
                                                "them (asked before a certified item changes), and a finding "
                                                "beside each row it would be refused for.")
                  .reading());
  t.push_back(command<&cmd_import_boq_updates>("import_boq_updates", Gate::Session,
                                               "Applies the changed cells of a re-edited BoQ workbook."));
}

}  // namespace corvane
