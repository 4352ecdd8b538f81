// The structure of a bill's items: adding, deleting, moving among siblings,
// indenting and outdenting, and moving items to another bill. Each is one
// undoable edit-log batch under the project's version lock, answered with the
// whole view.
#pragma once

#include <cstdint>
#include <vector>

#include "auth/session.h"
#include "domain/boq/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The sort for an item appended at the end of a bill (0 for an empty one).
Result<int32_t> next_item_sort(Connection& conn, int32_t bill_id);
// The item's sort plus 5, found by id alone; "Not found." without a row.
Result<int32_t> sort_after_item(Connection& conn, int32_t item_id);
// The bill's live items numbered 0, 10, 20, ... in (sort, id) order, flat
// over the bill; writes only rows whose sort changes.
Status resequence_bill_items(Connection& conn, int32_t bill_id);

Result<BoqView> add_boq_item(Connection& conn, const Session& session, int32_t project_id, int32_t expected_version,
                             const NewItem& item);
Result<BoqView> delete_boq_items(Connection& conn, const Session& session, int32_t project_id, int32_t expected_version,
                                 const std::vector<int32_t>& ids);
Result<BoqView> move_boq_item(Connection& conn, const Session& session, int32_t project_id, int32_t expected_version,
                              int32_t item_id, int32_t direction);
Result<BoqView> indent_boq_item(Connection& conn, const Session& session, int32_t project_id, int32_t expected_version,
                                int32_t item_id, bool indent);
Result<BoqView> move_boq_items_to_bill(Connection& conn, const Session& session, int32_t project_id,
                                       int32_t expected_version, const std::vector<int32_t>& ids, int32_t bill_id);

}  // namespace corvane
