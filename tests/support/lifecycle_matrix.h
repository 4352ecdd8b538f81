// Holds a life cycle table to its whole matrix: every status against every
// action, written as the wire texts. Each row gives, for one status and in the
// order of the actions listed, the status the move leads to, "deleted" or
// "refused". A status or an action the matrix leaves out fails the test, so a
// new one must be placed before it passes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/common/lifecycle.h"
#include "util/enum_codec.h"

namespace corvane::testing {

struct LifecycleRow {
  const char* from;
  std::vector<const char*> outcomes;  // one per action
};

template <class Status, class Action, class Table>
void expect_lifecycle(const Table& table, const std::vector<const char*>& actions,
                      const std::vector<LifecycleRow>& rows) {
  ASSERT_EQ(actions.size(), EnumTexts<Action>::kCount) << "the matrix leaves actions out";
  ASSERT_EQ(rows.size(), EnumTexts<Status>::kCount) << "the matrix leaves statuses out";
  for (const auto& row : rows) {
    ASSERT_EQ(row.outcomes.size(), actions.size()) << row.from;
    for (size_t i = 0; i < actions.size(); ++i) {
      SCOPED_TRACE(std::string(row.from) + " " + actions[i]);
      const auto from = enum_from_text<Status>(row.from);
      const auto action = enum_from_text<Action>(actions[i]);
      ASSERT_TRUE(from && action);
      const auto* move = find_transition(table, *from, *action);
      const std::string outcome = !move ? "refused" : move->to ? std::string(enum_text(*move->to)) : "deleted";
      EXPECT_EQ(outcome, row.outcomes[i]);
    }
  }
}

}  // namespace corvane::testing
