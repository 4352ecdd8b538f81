/*
 * Sums live in two places: a list private to each thread, which a write fills without locking, and
 * one shared list behind a mutex, which lookups search. Keeping moves a thread's sums into the
 * shared list and empties its own, while forgetting just empties it, so a failed write's sum never
 * reaches a lookup.
 */
#include "repo/valuation/contract_sums.h"

#include <list>
#include <mutex>
#include <utility>
#include <vector>

namespace corvane {

namespace {

// A few projects, as the prepared valuations keep.
constexpr size_t kKept = 8;

std::mutex& kept_mutex() {
  static std::mutex mu;
  return mu;
}
std::list<std::pair<ContractSumKey, int64_t>>& kept_sums() {
  static std::list<std::pair<ContractSumKey, int64_t>> kept;
  return kept;
}
// Each write runs on one thread from its BEGIN to its commit.
thread_local std::vector<std::pair<ContractSumKey, int64_t>> noted;

}  // namespace

std::optional<int64_t> kept_contract_sum(const ContractSumKey& key) {
  std::lock_guard lock(kept_mutex());
  for (const auto& [k, cents] : kept_sums())
    if (k == key) return cents;
  return std::nullopt;
}

void note_contract_sum_of_write(ContractSumKey key, int64_t cents) { noted.emplace_back(std::move(key), cents); }

void keep_contract_sums_of_write() {
  if (noted.empty()) return;
  std::lock_guard lock(kept_mutex());
  auto& kept = kept_sums();
  for (auto& [key, cents] : noted) {
    // The project's entry for its former version goes first, so one busy project can't push the
    // others out.
    kept.remove_if([&](const auto& e) { return e.first.file == key.file && e.first.state.uuid == key.state.uuid; });
    kept.emplace_front(std::move(key), cents);
    if (kept.size() > kKept) kept.pop_back();
  }
  noted.clear();
}

void forget_contract_sums_of_write() { noted.clear(); }

}  // namespace corvane
