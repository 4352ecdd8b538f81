// The items a window that links its records to BoQ items may list, for users
// whose role opens that window but not the BoQ itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "auth/session.h"
#include "domain/boq/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The live items of the project's live bills, in bill then item order, for
// `window` (its key): a window of one of the kinds that link to items
// (repo/common/item_links.h); then the deleted items the window's live
// records still link to. The caller needs Read on that window, with
// membership.
Result<std::vector<ItemChoice>> load_item_choices(Connection& conn, const Session& s, int32_t project_id,
                                                  const std::string& window);

// The live records of every kind that links to items which link to the
// given items or to their live sub-items, which a deletion of the items
// takes along. The caller needs Read on the BoQ, with membership; ids of
// other projects count nothing.
Result<ItemLinks> count_item_links(Connection& conn, const Session& s, int32_t project_id,
                                   const std::vector<int32_t>& ids);

// What names the live bill `bill_id` and keeps naming it once it is
// deleted: its variations, its months of time distribution, the
// engineering settings. The caller needs Read on the BoQ, with membership.
Result<BillLinks> count_bill_links(Connection& conn, const Session& s, int32_t bill_id);

}  // namespace corvane
