#include "repo/pricing/suggestions.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "domain/pricing/matching.h"
#include "repo/boq/edits.h"
#include "repo/boq/view.h"
#include "repo/pricing/library.h"
#include "util/numbers.h"

namespace corvane {
namespace {

constexpr size_t kMaxItems = 500;
constexpr size_t kMaxCandidates = 3;

struct PoolEntry {
  std::string source, code, description, unit, rate;
  WordSet words;
};

// The pool with every entry indexed by its words, so an item is only ever
// scored against entries that share a word with it.
struct Pool {
  std::vector<PoolEntry> entries;
  std::unordered_map<std::string, std::vector<uint32_t>> by_word;

  void add(PoolEntry e) {
    e.words = significant_words(e.description);
    const auto index = static_cast<uint32_t>(entries.size());
    for (const auto& w : e.words) by_word[w].push_back(index);
    entries.push_back(std::move(e));
  }
};

bool is_unpriced(const std::string& rate) {
  auto value = parse_number_input(rate, "Rate");
  return !value.ok() || value->is_zero();
}

// Priced items of the other projects the user may see. Membership is part of
// the query so the row bound never hides the user's own projects; the order
// makes ties come out the same every time.
Status add_history(Connection& conn, const Session& session, int32_t project_id, Pool& pool) {
  auto st = conn.query(
      "SELECT p.code, i.ref, i.description, i.unit, i.rate_s FROM boq_items i JOIN projects p ON p.id = i.project_id "
      "WHERE i.project_id <> ?1 AND i.deleted_at IS NULL AND p.deleted_at IS NULL AND i.is_summary = 0 "
      "AND i.rate_s > 0 AND (?2 OR EXISTS (SELECT 1 FROM project_members m WHERE m.project_id = p.id "
      "AND m.user_id = ?3)) ORDER BY p.code, i.id LIMIT 100000",
      project_id, session.is_admin, session.user_id);
  if (!st.ok()) return std::move(st).error();
  while (true) {
    CVZ_TRY_ASSIGN(bool row, st->step());
    if (!row) break;
    pool.add({"Project " + st->text(0), st->text(1), st->text(2), st->text(3), format_scaled(st->int64(4)), {}});
  }
  return {};
}

std::vector<Candidate> candidates_for(const Pool& pool, const ItemRow& item, int32_t threshold,
                                      std::vector<uint32_t>& seen, uint32_t stamp) {
  const WordSet words = significant_words(item.description);
  std::vector<uint32_t> hits;
  for (const auto& w : words) {
    auto it = pool.by_word.find(w);
    if (it == pool.by_word.end()) continue;
    for (uint32_t k : it->second) {
      if (seen[k] == stamp) continue;
      seen[k] = stamp;
      hits.push_back(k);
    }
  }
  std::sort(hits.begin(), hits.end());  // pool order: library first, by description
  std::vector<Candidate> out;
  for (uint32_t k : hits) {
    const PoolEntry& e = pool.entries[k];
    const int score = score_word_sets(words, item.unit, e.words, e.unit);
    if (score < threshold) continue;
    out.push_back({e.source, e.code, e.description, e.unit, e.rate, score});
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const Candidate& a, const Candidate& b) { return a.confidence > b.confidence; });
  if (out.size() > kMaxCandidates) out.resize(kMaxCandidates);
  return out;
}

}  // namespace

Result<std::vector<Suggestion>> suggest_rate_candidates(Connection& conn, const Session& session, int32_t project_id,
                                                        const std::optional<std::vector<int32_t>>& item_ids,
                                                        int32_t min_confidence) {
  CVZ_TRY_STATUS(require_module_access(conn, session, WindowKey::BoqPricing, Access::Read, true, project_id));
  CVZ_TRY_STATUS(require_module_access(conn, session, WindowKey::Boq, Access::Read, true, project_id));
  CVZ_TRY_ASSIGN(BoqView view, build_boq_view(conn, session.user_id, project_id));

  std::unordered_set<int32_t> wanted;
  if (item_ids) wanted.insert(item_ids->begin(), item_ids->end());
  std::vector<const ItemRow*> items;
  for (const ItemRow& item : view.items) {
    if (items.size() >= kMaxItems) break;
    if (item.is_summary) continue;
    if (item_ids ? wanted.count(item.id) == 0 : !is_unpriced(item.rate)) continue;
    items.push_back(&item);
  }
  if (items.empty()) return std::vector<Suggestion>();

  Pool pool;
  // A library the user cannot search simply contributes nothing.
  if (auto library = search_rate_library(conn, session, ""); library.ok()) {
    for (auto& r : *library) {
      std::string source = r.source.empty() ? "Rate library" : "Rate library · " + r.source;
      pool.add(
          {std::move(source), std::move(r.code), std::move(r.description), std::move(r.unit), std::move(r.rate), {}});
    }
  }
  CVZ_TRY_STATUS(add_history(conn, session, project_id, pool));

  const int32_t threshold = std::max(min_confidence, 1);
  std::vector<uint32_t> seen(pool.entries.size(), 0);
  std::vector<Suggestion> out;
  out.reserve(items.size());
  uint32_t stamp = 0;
  for (const ItemRow* item : items) {
    out.push_back({item->id, item->reference, item->description, item->unit, item->rate,
                   candidates_for(pool, *item, threshold, seen, ++stamp)});
  }
  return out;
}

Status accept_rates(Connection& conn, const Session& session, int32_t project_id, int32_t expected_version,
                    const std::vector<RatePair>& rates) {
  CVZ_TRY_STATUS(require_module_access(conn, session, WindowKey::BoqPricing, Access::Write, true, project_id));
  std::vector<CellEdit> edits;
  edits.reserve(rates.size());
  for (const auto& r : rates) edits.push_back({r.item_id, "rate", r.rate});
  return apply_cell_edits(conn, session, project_id, expected_version, edits);
}

}  // namespace corvane
