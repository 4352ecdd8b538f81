// The prepared valuations of the projects valued last, kept between the
// commands of one open workspace so that the application list, an
// application and its edits do not read the whole project again each time.
// An entry is found by the project's id, its uuid, its version and the
// workspace's restore stamp as read in the reader's own read transaction:
// every write that changes what the valuation reads raises the version, and
// a restore (which may bring the same versions back with other rows) changes
// the stamp, so an entry never answers for a state it was not made from. A
// new workspace starts empty, and a restore this program learns of empties
// it. A writer that took an entry and was refused drops it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>

#include "app/workspace.h"
#include "domain/valuation/ledger.h"

namespace corvane {

struct ValuationKey {
  int32_t project_id = 0;
  std::string uuid;
  int32_t version = 0;
  int32_t restore_stamp = 0;
  bool operator==(const ValuationKey&) const = default;
};

class ValuationCache {
 public:
  // A few projects: a large one holds about a hundred bytes an item and
  // quantity row, and the windows of one project at a time are the usual case.
  static constexpr size_t kEntries = 3;

  std::shared_ptr<const PreparedValuation> find(const ValuationKey& key) {
    std::lock_guard lock(mu_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (!(it->first == key)) continue;
      entries_.splice(entries_.begin(), entries_, it);
      return entries_.front().second;
    }
    return nullptr;
  }

  // Removes the entry and hands it over for a writer to bring up to date in
  // place; nothing when there is none or a reader still holds it.
  std::shared_ptr<PreparedValuation> take(const ValuationKey& key) {
    std::shared_ptr<const PreparedValuation> held;
    {
      std::lock_guard lock(mu_);
      for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (!(it->first == key)) continue;
        held = std::move(it->second);
        entries_.erase(it);
        break;
      }
    }
    // Out of the list, no one else can find it: alone now means alone for good.
    if (!held || held.use_count() != 1) return nullptr;
    return std::const_pointer_cast<PreparedValuation>(held);
  }

  // Keeps `v` as the valuation of `key`, in place of any other of the project.
  void put(ValuationKey key, std::shared_ptr<const PreparedValuation> v) {
    std::lock_guard lock(mu_);
    entries_.remove_if([&](const auto& e) { return e.first.project_id == key.project_id; });
    entries_.emplace_front(std::move(key), std::move(v));
    while (entries_.size() > kEntries) entries_.pop_back();
  }

  // Forgets every entry: the workspace was restored under them.
  void clear() {
    std::lock_guard lock(mu_);
    entries_.clear();
  }

 private:
  std::mutex mu_;
  std::list<std::pair<ValuationKey, std::shared_ptr<const PreparedValuation>>> entries_;  // most recent first
};

// The cache of the open workspace; none without one.
inline std::shared_ptr<ValuationCache> workspace_valuation_cache(AppState& state) {
  std::shared_lock lock(state.workspace_mutex);
  return state.workspace ? state.workspace->valuation_cache : nullptr;
}

}  // namespace corvane
