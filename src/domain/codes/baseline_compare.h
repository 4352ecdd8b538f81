// The comparison of a baseline with the live BoQ, with no storage: items are
// matched by their uuid and each difference becomes one row, "added",
// "removed", "changed" (quantity or rate) or "renamed" (reference or
// description only).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "domain/boq/records.h"
#include "domain/codes/records.h"
#include "util/result.h"

namespace corvane {

// One non-summary row of a baseline as stored.
struct BaselineRow {
  std::string item_uuid;
  std::string bill_no;
  std::string reference;
  std::string description;
  int64_t qty_s = 0;
  int64_t rate_s = 0;
  int64_t amount_c = 0;
};

// `rows` in the order read (a later row of the same uuid replaces an earlier
// one); `uuid_by_item` names the uuid of every item of the view. The rows of
// the view's items come first, in view order, then the removed rows in the
// order of `rows`. An item of the view without a uuid fails the comparison.
Result<std::vector<BaselineDiff>> compare_with_baseline(const std::vector<BaselineRow>& rows, const BoqView& view,
                                                        const std::unordered_map<int32_t, std::string>& uuid_by_item);

}  // namespace corvane
