#include "repo/pricing/suggestions.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "domain/pricing/matching.h"
#include "repo/boq/reads.h"
#include "repo/common/checks.h"
#include "repo/pricing/library.h"
#include "util/numbers.h"

namespace corvane {
namespace {

constexpr size_t kMaxItems = 500;
constexpr size_t kMaxCandidates = 3;

struct PoolEntry {
  std::string source, code, description, unit, rate;
  uint32_t words = 0;  // how many significant words the description has
  uint32_t unit_id = 0;
};

// The pool with every entry indexed by its words, so an item only ever meets
// the entries that share a word with it, and the shared words are counted on
// the way instead of by comparing word sets. Units are interned once.
struct Pool {
  std::vector<PoolEntry> entries;
  std::unordered_map<std::string, std::vector<uint32_t>> by_word;
  std::unordered_map<std::string, uint32_t> units;

  uint32_t unit_id(std::string_view unit) {
    return units.try_emplace(normalise_unit(unit), static_cast<uint32_t>(units.size())).first->second;
  }
  void add(PoolEntry e) {
    const WordSet words = significant_words(e.description);
    const auto index = static_cast<uint32_t>(entries.size());
    for (const auto& w : words) by_word[w].push_back(index);
    e.words = static_cast<uint32_t>(words.size());
    e.unit_id = unit_id(e.unit);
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

// Scratch space of one call: shared-word counts per pool entry, and the
// entries touched for the current item (so only those are reset).
struct Tally {
  std::vector<uint32_t> common;
  std::vector<uint32_t> touched;
};

std::vector<Candidate> candidates_for(Pool& pool, const ItemRow& item, int32_t threshold, Tally& tally) {
  const WordSet words = significant_words(item.description);
  for (const auto& w : words) {
    auto it = pool.by_word.find(w);
    if (it == pool.by_word.end()) continue;
    for (uint32_t k : it->second) {
      if (tally.common[k]++ == 0) tally.touched.push_back(k);
    }
  }
  const uint32_t unit = pool.unit_id(item.unit);
  // (score, pool index): the best three by score, ties in pool order, so
  // library entries (by description) come before other projects' items.
  std::vector<std::pair<int, uint32_t>> kept;
  for (uint32_t k : tally.touched) {
    const PoolEntry& e = pool.entries[k];
    const int64_t common = tally.common[k];
    const int score = match_score(common, static_cast<int64_t>(words.size() + e.words) - common, e.unit_id == unit);
    tally.common[k] = 0;
    if (score >= threshold) kept.emplace_back(score, k);
  }
  tally.touched.clear();
  const auto better = [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  };
  const size_t n = std::min(kept.size(), kMaxCandidates);
  std::partial_sort(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(n), kept.end(), better);
  std::vector<Candidate> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const PoolEntry& e = pool.entries[kept[i].second];
    out.push_back({e.source, e.code, e.description, e.unit, e.rate, kept[i].first});
  }
  return out;
}

}  // namespace

Result<std::vector<Suggestion>> suggest_rate_candidates(Connection& conn, const Session& session, int32_t project_id,
                                                        const std::optional<std::vector<int32_t>>& item_ids,
                                                        int32_t min_confidence) {
  CVZ_TRY_STATUS(require_module_access(conn, session, WindowKey::BoqPricing, Access::Read, true, project_id));
  CVZ_TRY_STATUS(require_module_access(conn, session, WindowKey::Boq, Access::Read, true, project_id));
  if (item_ids) CVZ_TRY_STATUS(refuse_other_projects_items(conn, project_id, *item_ids));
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
  Tally tally{std::vector<uint32_t>(pool.entries.size(), 0), {}};
  std::vector<Suggestion> out;
  out.reserve(items.size());
  for (const ItemRow* item : items) {
    out.push_back({item->id, item->reference, item->description, item->unit, item->rate,
                   candidates_for(pool, *item, threshold, tally)});
  }
  return out;
}

Status accept_rates(Connection& conn, const Session& session, int32_t project_id, int32_t expected_version,
                    const std::vector<RatePair>& rates) {
  CVZ_TRY_STATUS(require_module_access(conn, session, WindowKey::BoqPricing, Access::Write, true, project_id));
  std::vector<CellEdit> edits;
  edits.reserve(rates.size());
  for (const auto& r : rates) edits.push_back({r.item_id, "rate", r.rate});
  CVZ_TRY_STATUS(apply_cell_edits(conn, session, project_id, expected_version, edits));
  return {};
}

}  // namespace corvane
