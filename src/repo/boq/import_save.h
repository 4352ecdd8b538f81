// Appending flat BoQ rows to a project (pasted rows, imports, the demo
// seeder) and saving a whole import preview with the bills it names.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "auth/session.h"
#include "domain/boq/records.h"
#include "import/import_preview.h"
#include "repo/boq/reads.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Appends the rows at the end of their bills in one transaction, creating
// bills for unknown bill numbers, as one undoable "paste_rows" batch.
Result<BoqView> insert_import_rows(Connection& conn, const Session& session, int32_t project_id,
                                   int32_t expected_version, std::optional<int32_t> bill_id,
                                   const std::vector<ImportRow>& rows);

// What a paste on the grid's items does besides its new rows: the cells it
// writes over, and the item the new rows follow.
struct PastedOver {
  std::vector<CellEdit> edits;
  std::optional<int32_t> after_id;
};

// A paste from the grid in one transaction and one undoable batch: the cells
// written over, then the rows beyond the bill's last item appended to the
// bill, those without a summary of their own under the heading of the item
// they follow.
Result<BoqView> paste_boq_rows(Connection& conn, const Session& session, int32_t project_id, int32_t expected_version,
                               int32_t bill_id, const PastedOver& over, const std::vector<ImportRow>& rows);

}  // namespace corvane
