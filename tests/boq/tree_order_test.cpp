// The depth-first order a bill's items are re-sorted into: parents before
// their sub-items, siblings as they were, and odd parent links (orphans,
// loops, chains too deep) never breaking the walk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "repo/boq/numbering.h"

namespace corvane {
namespace {

TEST(BillTreeOrder, ParentsComeBeforeTheirSubItems) {
  struct Case {
    const char* name;
    std::vector<WalkRow> rows;  // in their present sort order
    std::vector<int32_t> order;
  };
  const std::vector<Case> cases = {
      {"a flat bill keeps its order", {{3, {}}, {1, {}}, {2, {}}}, {3, 1, 2}},
      {"sub-items follow their parent, siblings as given",
       {{1, {}}, {2, {}}, {3, 1}, {4, 2}, {5, 1}, {6, 3}},
       {1, 3, 6, 5, 2, 4}},
      {"a sub-item sorted above its parent moves below it", {{2, 1}, {1, {}}}, {1, 2}},
      {"an item whose parent is not in the bill is top level where it stands",
       {{1, {}}, {2, 99}, {3, 2}, {4, {}}},
       {1, 2, 3, 4}},
      {"a loop of parents is never reached and left out", {{1, {}}, {2, 3}, {3, 2}, {4, 2}, {5, {}}}, {1, 5}},
      {"an item parented on itself is left out", {{1, 1}, {2, {}}}, {2}},
      {"an empty bill", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(bill_tree_order(c.rows), c.order) << c.name;
}

TEST(BillTreeOrder, ItemsBelowTheDepthLimitAreLeftOut) {
  // A chain 0 > 1 > 2 > ...: the top item is at depth 0.
  std::vector<WalkRow> chain = {{0, {}}};
  for (int32_t id = 1; id <= kMaxItemDepth + 2; ++id) chain.push_back({id, id - 1});
  std::vector<int32_t> reached;
  for (int32_t id = 0; id <= kMaxItemDepth; ++id) reached.push_back(id);
  EXPECT_EQ(bill_tree_order(chain), reached);
}

}  // namespace
}  // namespace corvane
