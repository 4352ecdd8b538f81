// Life cycles as tables. Each row is one legal move: from a status, by an
// action, to a status. A move the table does not hold is refused, whatever
// the action's text, so the refusal needs no list of its own; the caller
// performs the move the row names.
#pragma once

#include <optional>

namespace corvane {

template <class Status, class Action>
struct Transition {
  Status from;
  Action action;
  std::optional<Status> to;  // none: the move deletes the record
};

// The row of the move from `from` by `action`; nullptr when there is none.
template <class Table, class Status, class Action>
constexpr const typename Table::value_type* find_transition(const Table& table, Status from, Action action) {
  for (const auto& row : table)
    if (row.from == from && row.action == action) return &row;
  return nullptr;
}

}  // namespace corvane
