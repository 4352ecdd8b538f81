// The BoQ's original contract sum as the guard of figures sent out last
// worked it out, kept for the next write of the same project: the sum of a
// large BoQ takes a scan of every item, while what one write changes of it
// is read from the few items it touched. An entry is found by the workspace
// file, the project's uuid, its version and the restore stamp, as the
// prepared valuations are, so another program's write or a restore never
// reads one made for another state; and it is kept only once the write that
// worked it out has committed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/valuation_cache.h"

namespace corvane {

struct ContractSumKey {
  std::string file;
  ValuationKey state;
  bool operator==(const ContractSumKey&) const = default;
};

// The sum in hundredths kept for that state, if any.
std::optional<int64_t> kept_contract_sum(const ContractSumKey& key);

// Notes the sum of the state the write in progress on this thread leaves.
void note_contract_sum_of_write(ContractSumKey key, int64_t cents);

// Keeps what the write noted, once it has committed; or forgets it, at the
// start of the next write or on a failure.
void keep_contract_sums_of_write();
void forget_contract_sums_of_write();

}  // namespace corvane
