// The valuations of the states the guard of figures sent out last valued,
// kept for the next write of the same project: the guard values the project
// as committed and as the write leaves it, and the state a committed write
// leaves is the one the next write starts from, as the committed state a
// refused write started from still is. An entry is found by the workspace
// file and the project's state (its uuid, version and the restore stamp), as
// the prepared valuations of the views are, so another program's write or a
// restore never reads one made for another state; and the state a write
// leaves is kept only once that write has committed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/valuation_cache.h"
#include "domain/valuation/ledger.h"

namespace corvane {

struct KeptValuationKey {
  std::string file;
  ValuationKey state;
  bool operator==(const KeptValuationKey&) const = default;
};

// The valuation kept for that state, if any.
std::shared_ptr<const PreparedValuation> kept_valuation(const KeptValuationKey& key);
// The states kept of projects of workspace `file`.
std::vector<KeptValuationKey> kept_states(const std::string& file);

// Notes, as a write begins, that the kept valuation of `key` is of the state
// the write starts from, read on the write's own connection before it wrote;
// and answers it for that project once the write is checked, if noted.
void note_valuation_at_begin(KeptValuationKey key, std::shared_ptr<const PreparedValuation> valuation);
struct BegunValuation {
  ValuationKey state;
  std::shared_ptr<const PreparedValuation> valuation;
};
std::optional<BegunValuation> valuation_at_begin(const std::string& file, int32_t project_id);

// Notes, for the write in progress on this thread, the valuation of the
// committed state it started from, of the state it leaves, or that it changed
// a project without valuing it (a confirmed write) so that nothing kept of
// the project holds once it commits.
void note_committed_valuation(KeptValuationKey key, std::shared_ptr<const PreparedValuation> valuation);
void note_valuation_of_write(KeptValuationKey key, std::shared_ptr<const PreparedValuation> valuation);
void note_project_written(std::string file, int32_t project_id);

// At the start of a write, what an earlier one noted is dropped; once the
// write has committed, what it noted is kept; once it has rolled back, only
// the committed states it valued are.
void drop_valuation_notes();
void keep_valuations_of_write();
void forget_valuations_of_write();

// Whether anything is kept at all (on unless turned off): a test that
// arranges rows with plain SQL, which leaves the version alone, turns it off,
// as it turns off the views' kept valuations (AppState::keep_valuations).
void set_guard_keeps_valuations(bool keep);

// Whether the guard reads every state whole as well, and fails the write
// when what it kept or read in part differs: the tests turn it on, so every
// write they make proves the parts read are the whole.
void set_guard_reads_checked(bool check);
bool guard_reads_checked();

}  // namespace corvane
