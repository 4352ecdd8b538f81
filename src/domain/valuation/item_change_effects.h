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
// before it and after it: the items such an application holds a quantity of
// whose value there changed (either side, a certified or paid one valued as
// reopening would value it) or that left their bill or heading, and the
// applications holding them, their amounts due as before and as after.
struct IssuedMoves {
  std::vector<int32_t> items;  // in BoQ order after the write, then items it took out
  struct Application {
    size_t position = 0;  // in the later load's rows
    Decimal before, after;
  };
  std::vector<Application> applications;  // in application order
  bool empty() const { return items.empty(); }
};
IssuedMoves issued_moves(const PreparedValuation& before, const PreparedValuation& after);

}  // namespace corvane
