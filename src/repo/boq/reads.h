// What other areas may call of the BoQ: its view, the bill check, and the
// cell-edit engine for the writes they make to items. The rest of repo/boq/
// is the area's own; scripts/check-layers.sh refuses another area's include
// of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "auth/session.h"
#include "domain/boq/records.h"
#include "export/boq_workbook.h"
#include "import/import_preview.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The view for `user_id` (who only decides the undo and redo flags); checks no
// access: callers have. When read in a transaction of its own, its valuation
// is kept for the next change to the project's items (repo/boq/patch.h). After a write, `written` is the version that
// write set: the answer carries it rather than whatever version is stored by the time the view is read, which may
// already include another user's change the caller has not seen (its next write then meets a conflict and reloads).
Result<BoqView> build_boq_view(Connection& conn, int32_t user_id, int32_t project_id,
                               std::optional<int32_t> written = std::nullopt);
// The same after the access test (boq, Read, membership).
Result<BoqView> load_boq_view(Connection& conn, const Session& session, int32_t project_id);
// Item id to item uuid for every live item of the project (boq, Read).
Result<ItemKeys> load_item_keys(Connection& conn, const Session& session, int32_t project_id);
// Item id to reference for those of `ids` that are items of the project
// deleted since (or of a deleted bill): what a record still linked to one
// names it by. Checks no access: callers have.
Result<std::unordered_map<int32_t, std::string>> deleted_item_refs(Connection& conn, int32_t project_id,
                                                                   const std::vector<int32_t>& ids);
// A job on a record linked to that item of the project refused in words when
// the item was deleted since: notFound "BOQ item {ref} was deleted.". Passes
// a live item, and an id that is no item of the project (the job's own
// check names that). Checks no access: callers have.
Status refuse_deleted_item(Connection& conn, int32_t project_id, int32_t item_id);

// "Bill not found." unless the bill is live and of the project.
Status require_bill_in_project(Connection& conn, int32_t bill_id, int32_t project_id);

// Writes of other areas through the BoQ: rates and quotations adopted into
// the BoQ go through the cell-edit engine, so they share its checks, its
// messages and its undo.

// Begins and commits its own transaction: call it outside any of yours.
// Answers the version the write set; an empty list succeeds without touching
// the version and answers none.
Result<std::optional<int32_t>> apply_cell_edits(Connection& conn, const Session& session, int32_t project_id,
                                                int32_t expected_version, const std::vector<CellEdit>& edits);
// The same, answered with the whole view afterwards.
Result<BoqView> apply_cell_edits_and_reload(Connection& conn, const Session& session, int32_t project_id,
                                            int32_t expected_version, const std::vector<CellEdit>& edits);

// Creates the preview's bills the project lacks, then appends its rows. It
// all commits together: a bad row leaves no empty bill and no raised version
// behind. The version still steps once per created bill and once for the
// rows, as when each bill is created on its own.
Result<BoqView> save_boq_import(Connection& conn, const Session& session, int32_t project_id, int32_t expected_version,
                                const ImportPreview& preview);

// Appends the rows at the end of their bills in one transaction, creating
// bills for unknown bill numbers, as one undoable batch.
Result<BoqView> insert_import_rows(Connection& conn, const Session& session, int32_t project_id,
                                   int32_t expected_version, std::optional<int32_t> bill_id,
                                   const std::vector<ImportRow>& rows);

}  // namespace corvane
