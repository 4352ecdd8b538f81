// The cell-edit engine: checks and applies a list of cell edits to a
// project's BoQ items, their codes and their user-defined field values in one
// transaction under the version lock, as one undoable batch. The BoQ window,
// find and replace, workbook updates and the rate and quotation adoptions all
// write item cells through it, so they share its checks and messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auth/session.h"
#include "domain/boq/records.h"
#include "repo/boq/reads.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The command's road: the edits, then the patch of the edited items.
Result<BoqPatch> edit_boq_cells(Connection& conn, const Session& session, int32_t project_id, int32_t expected_version,
                                const std::vector<CellEdit>& edits);

struct EditBatch;
// The edits written into an action's own batch, inside its transaction and
// after its version lock; the items must be live items of the project.
Status write_cell_edits(Connection& conn, EditBatch& batch, int32_t project_id, const std::vector<CellEdit>& edits);

Result<int64_t> count_live_children(Connection& conn, int32_t item_id);
Result<bool> resource_usable(Connection& conn, int32_t resource_id, int32_t project_id);

}  // namespace corvane
