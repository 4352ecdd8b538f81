// Renumbering a bill: every live item's reference rewritten from the bill's
// numbering rule along the item tree, as one undoable action; and the
// re-sorting of a bill's items into the order of that tree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "auth/session.h"
#include "domain/boq/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

struct IdRule {
  std::string prefix;
  std::string separator = ".";
  int32_t digits = 3;
  int64_t start = 1;
  int64_t step = 1;
};

struct WalkRow {
  int32_t id = 0;
  std::optional<int32_t> parent_id;
};

// Items more than this many levels below a top-level item are left out of
// the tree order.
inline constexpr int kMaxItemDepth = 32;

IdRule default_id_rule();
Result<std::optional<IdRule>> load_id_rule(Connection& conn, int32_t bill_id);
// Top-level items get running numbers, sub-items their parent's reference
// and a two-digit index; a parent not yet numbered counts as none. Pure.
std::vector<std::pair<int32_t, std::string>> compute_item_refs(const IdRule& rule, const std::vector<WalkRow>& rows);

// The depth-first order of a bill's items, given in their present order:
// each item followed by its sub-items, siblings kept in the order given. An
// item whose parent is not among the rows is top level; items below
// kMaxItemDepth and items on a loop of parent links are never reached and
// are left out. Pure.
std::vector<int32_t> bill_tree_order(const std::vector<WalkRow>& rows);

// Gives a bill's live items the sorts 0, 10, 20, ... in the depth-first order
// of its tree, so every item is followed by its sub-items. Writes only rows
// whose sort changes, and neither updated_at nor the edit log; answers
// whether it wrote any.
Result<bool> normalize_bill_sort(Connection& conn, int32_t bill_id);

Result<BoqView> renumber_bill(Connection& conn, const Session& session, int32_t project_id, int32_t expected_version,
                              int32_t bill_id);

}  // namespace corvane
