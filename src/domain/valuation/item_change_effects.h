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

}  // namespace corvane
