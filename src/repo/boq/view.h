// The BoQ view and patch: a project's whole bill of quantities read from the
// workspace in a fixed number of statements whatever its size, valued, and
// shaped for the BoQ window. Other areas read the BoQ through its loaders in
// reads.h instead of querying the item tables themselves.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "auth/session.h"
#include "domain/boq/figures.h"
#include "domain/boq/records.h"
#include "domain/boq/totals.h"
#include "repo/boq/reads.h"
#include "repo/common/read_snapshot.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Items as loaded, before their amounts, codes and user-field values are
// attached. `lines[k]` holds the exact quantity and rate of `rows[k]` for the
// valuation; the two lists are kept apart so a large view is never copied.
struct LoadedItems {
  std::vector<ItemRow> rows;
  std::vector<AmountLine> lines;
};

// Ids as a JSON array, bound as one parameter and read back with json_each.
std::string json_id_array(std::span<const int32_t> ids);

// The live items of the project's live bills in view order (bill sort, bill
// id, item sort, item id); with ids, only those of them.
Result<LoadedItems> load_item_rows(Connection& conn, int32_t project_id, std::span<const int32_t> ids = {});

// What valuing the whole project needs of its live items, in view order.
Result<std::vector<FigureItem>> load_valuation_rows(Connection& conn, int32_t project_id);

Result<std::vector<BillRow>> load_bill_rows(Connection& conn, int32_t project_id, const ItemAmounts& amounts,
                                            const LoadedItems& items);
Result<BoqTotals> compute_boq_totals(Connection& conn, int32_t project_id, const std::vector<AmountLine>& lines);
// The sum of the project's contract baseline when it has one that counts.
Result<std::optional<Decimal>> boq_baseline_original(Connection& conn, int32_t project_id);
// The project's live bills in order, with the item counts and sums given.
Result<std::vector<BillRow>> load_bill_rows(Connection& conn, int32_t project_id, const BillTallies& tallies);
// Attaches the codes and user-field values of the listed items (of every
// live item when none are listed) to the rows.
Status attach_item_side_values(Connection& conn, int32_t project_id, std::span<const int32_t> ids,
                               std::vector<ItemRow>& rows);

struct UndoRedoFlags {
  bool can_undo = false;
  bool can_redo = false;
};
Result<UndoRedoFlags> load_undo_redo_flags(Connection& conn, int32_t project_id, int32_t user_id);

// The slice of the BoQ after a committed change: the touched items with their
// ancestors, the ids of touched items no longer live, and everything of the
// view that such a change can alter anywhere in the project.
// `written` as for build_boq_view.
Result<BoqPatch> build_boq_patch(Connection& conn, int32_t user_id, int32_t project_id,
                                 const std::vector<int32_t>& touched, bool reload,
                                 std::optional<int32_t> written = std::nullopt);

}  // namespace corvane
