// What a proposed change of BoQ items' rates or quantities would do to the
// applications already sent out: a submitted application is valued live and
// moves at once; a certified or paid one keeps its issued figures, and the
// change shows when it is reopened. Pure arithmetic over a prepared load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "domain/valuation/ledger.h"
#include "util/decimal.h"

namespace corvane {

// An item's figures as a writer proposes them; absent ones stay.
struct ProposedFigures {
  int32_t item_id = 0;
  std::optional<Decimal> qty{}, rate{};
};

// One application past draft that holds a quantity of a changed item: its
// amount due as it stands and as the change would make it. The applied side
// for a submitted application (what was sent), the certified side for a
// certified or paid one, valued as reopening would value it.
struct ApplicationShift {
  size_t position = 0;  // in the load's rows
  Decimal before, after;
};

// In application order; items not in the load are left out.
std::vector<ApplicationShift> application_shifts(const PreparedValuation& v,
                                                 const std::vector<ProposedFigures>& proposed);

// What a write did to the applications sent out, from the project's load
// before it and after it. An item moved when an application sent out holds a
// quantity of it and its value there changed (either side, a certified or
// paid one valued as reopening would value it), or it left its bill or
// heading, or it came into or out of a variation. A certified or paid
// application is named when an item it holds moved; a submitted one, whose
// figures are live, also when its amount due on either side or the value of
// any of its items or headings moves (the terms, the contract type or the
// original sum may move them with no item moving).
struct IssuedMoves {
  std::vector<int32_t> items;  // in BoQ order after the write, then items it took out
  // An item or heading of one application whose value to date moves, on the
  // side the application's amount due is shown on: the certified side of a
  // certified or paid one; the applied side of a submitted one where that
  // moves, else its certified side.
  struct Value {
    int32_t item_id = 0;
    bool heading = false;
    Which which = Which::Applied;
    Decimal before, after;
  };
  struct Application {
    size_t position = 0;  // in the later load's rows
    Decimal before, after;
    // A submitted application's certified side, still being worked on.
    std::optional<Decimal> certified_before, certified_after;
    std::vector<Value> values;  // in BoQ order after the write, then items it took out
    // Where no value and no amount due moves: work done and variations, on
    // the side of `before` and `after`, those of them that move; and the
    // retention held wherever it moves.
    struct Line {
      WorkLine line = WorkLine::WorkDone;
      Decimal before, after;
    };
    std::vector<Line> lines;
    // The totals of the bills an item left or came into, on the side of
    // `before` and `after`, those that move: in bill order after the write.
    struct Bill {
      int32_t bill_id = 0;
      Decimal before, after;
    };
    std::vector<Bill> bills;
  };
  std::vector<Application> applications;  // in application order
  bool empty() const { return items.empty() && applications.empty(); }
};
IssuedMoves issued_moves(const PreparedValuation& before, const PreparedValuation& after);

}  // namespace corvane
