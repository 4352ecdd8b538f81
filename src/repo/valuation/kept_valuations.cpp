/*
 * Holds recently computed valuations in one process-wide list behind a mutex, and gathers what a
 * write learns in two lists of its own thread. While the write runs, its notes stay in those
 * lists, so no other thread can look up an uncommitted state. The call that ends the write moves
 * them over: after a commit every note is applied, after a rollback only those marked committed.
 * Noting and ending must therefore happen on the same thread.
 */
#include "repo/valuation/kept_valuations.h"

#include <atomic>
#include <list>
#include <mutex>
#include <utility>
#include <vector>

namespace corvane {

namespace {

// Two projects: a large one holds about a hundred bytes an item and quantity
// row, and one project is written at a time.
constexpr size_t kKept = 2;

struct Noted {
  KeptValuationKey key;
  std::shared_ptr<const PreparedValuation> valuation;  // none: forget the project
  bool committed = false;                              // of the state the write started from
};

std::mutex& kept_mutex() {
  static std::mutex mu;
  return mu;
}
std::list<std::pair<KeptValuationKey, std::shared_ptr<const PreparedValuation>>>& kept() {
  static std::list<std::pair<KeptValuationKey, std::shared_ptr<const PreparedValuation>>> entries;
  return entries;
}
// Each write runs on one thread from its BEGIN to its commit.
thread_local std::vector<Noted> noted;
thread_local std::vector<std::pair<KeptValuationKey, std::shared_ptr<const PreparedValuation>>> begun;
std::atomic<bool> keeping{true};
std::atomic<bool> checking{false};

bool same_project(const KeptValuationKey& a, const KeptValuationKey& b) {
  return a.file == b.file && a.state.project_id == b.state.project_id;
}

// In the order noted: the state a write leaves replaces the one it started from.
void keep_noted(bool committed_write) {
  if (noted.empty()) return;
  std::lock_guard lock(kept_mutex());
  auto& entries = kept();
  for (Noted& n : noted) {
    if (!committed_write && !n.committed) continue;
    // Removal comes before the check for a valuation, so a note without one just erases the
    // project's entry. It also leaves at most one entry a project: notes of versions 7 and then 8
    // end with 8 alone.
    entries.remove_if([&](const auto& e) { return same_project(e.first, n.key); });
    if (!n.valuation || !keeping) continue;
    entries.emplace_front(std::move(n.key), std::move(n.valuation));
    // New entries go in front and lookups do not reorder, so the one dropped is the one noted
    // longest ago.
    if (entries.size() > kKept) entries.pop_back();
  }
  noted.clear();
}

}  // namespace

std::shared_ptr<const PreparedValuation> kept_valuation(const KeptValuationKey& key) {
  if (!keeping) return nullptr;
  std::lock_guard lock(kept_mutex());
  for (const auto& [k, valuation] : kept())
    if (k == key) return valuation;
  return nullptr;
}

std::vector<KeptValuationKey> kept_states(const std::string& file) {
  std::vector<KeptValuationKey> out;
  if (!keeping) return out;
  std::lock_guard lock(kept_mutex());
  for (const auto& [k, valuation] : kept())
    if (k.file == file) out.push_back(k);
  return out;
}

void note_valuation_at_begin(KeptValuationKey key, std::shared_ptr<const PreparedValuation> valuation) {
  begun.emplace_back(std::move(key), std::move(valuation));
}

std::optional<BegunValuation> valuation_at_begin(const std::string& file, int32_t project_id) {
  // The version is not compared here; the caller gets the noted state along with the valuation.
  for (const auto& [k, valuation] : begun)
    if (k.file == file && k.state.project_id == project_id) return BegunValuation{k.state, valuation};
  return std::nullopt;
}

void note_committed_valuation(KeptValuationKey key, std::shared_ptr<const PreparedValuation> valuation) {
  noted.push_back({std::move(key), std::move(valuation), true});
}

void note_valuation_of_write(KeptValuationKey key, std::shared_ptr<const PreparedValuation> valuation) {
  noted.push_back({std::move(key), std::move(valuation), false});
}

void note_project_written(std::string file, int32_t project_id) {
  // The blank uuid and zero version are never matched against: removal compares file and project
  // id only, and a note without a valuation is not kept.
  noted.push_back(
      {{std::move(file), ValuationKey{.project_id = project_id, .uuid = {}, .version = 0, .restore_stamp = 0}},
       nullptr,
       false});
}

void drop_valuation_notes() {
  noted.clear();
  begun.clear();
}
void keep_valuations_of_write() {
  begun.clear();
  keep_noted(true);
}
void forget_valuations_of_write() {
  begun.clear();
  keep_noted(false);
}

void set_guard_reads_checked(bool check) { checking = check; }
bool guard_reads_checked() { return checking; }

void set_guard_keeps_valuations(bool keep) {
  // Set before the lock is taken: an entry added under the old value is cleared below, and later
  // writers see the new one.
  keeping = keep;
  std::lock_guard lock(kept_mutex());
  kept().clear();
}

}  // namespace corvane
